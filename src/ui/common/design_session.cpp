/*
 * Holds the program's session pointer in a file-local variable and implements edit detection and
 * window offers. An edit is found by comparing a fingerprint of the document with the one last
 * seen. The constructor takes the first fingerprint and connects the refresh, machine-setting,
 * lapping, open and reset signals to checkForEdits, so each of these can lead to designEdited.
 * Offers live in a fixed array indexed by DesignWindow, and an offer is cleared when its window is
 * destroyed.
 */
#include "ui/common/design_session.h"

#include "core/document/design_file.h"
#include "core/settings/environment_settings.h"
#include "ui/common/app_context.h"

#include <QWidget>

namespace kentra::ui {

namespace {
DesignSession* current = nullptr;
}

DesignSession* designSession() {
    return current;
}

void setDesignSession(DesignSession* session) {
    current = session;
}

DesignSession::DesignSession(QObject* parent) : QObject(parent), undo(std::make_unique<undodata>()) {
    // Seeds the fingerprint so that the document as constructed is not reported as an edit at the
    // first check.
    seenFingerprint_ = designFingerprint(doc);
    for (auto signal : {&DesignSession::barRefreshed, &DesignSession::machineSettingsChanged,
                        &DesignSession::lappingChanged, &DesignSession::designOpened, &DesignSession::designReset})
        connect(this, signal, this, &DesignSession::checkForEdits);
}

void DesignSession::checkForEdits() {
    const uint64_t now = designFingerprint(doc);
    // When the fingerprints are equal nothing has changed since the last look, so no signal is
    // sent. designEdited fires once for each change that is seen.
    if (now == seenFingerprint_) return;
    seenFingerprint_ = now;
    emit designEdited();
}

void DesignSession::acceptCurrentState() {
    seenFingerprint_ = designFingerprint(doc);
}

DesignSession::~DesignSession() {
    // The pointer is cleared only if it still points at this session, so a session set here later
    // is kept.
    if (current == this) current = nullptr;
}

MachineDefaults DesignSession::machineDefaults() const {
    return readMachineDefaults(openSettingsFile(app().programDir, settings::kEnvironmentIni));
}

void DesignSession::offerWindow(DesignWindow w, QObject* window, std::function<void()> toggle,
                                std::function<bool()> shown) {
    Offer& o = offers_[size_t(w)];
    // Removes the destroyed-watch on the earlier window. The lambda below also compares pointers,
    // so a window that was replaced cannot clear the new offer when it is destroyed.
    if (o.window) disconnect(o.window, &QObject::destroyed, this, nullptr);
    o = Offer{window, std::move(toggle), std::move(shown)};
    connect(window, &QObject::destroyed, this, [this, w, window] {
        if (offers_[size_t(w)].window == window) offers_[size_t(w)] = Offer{};
    });
    emit windowAvailable(w);
}

bool DesignSession::windowOffered(DesignWindow w) const {
    return offers_[size_t(w)].window != nullptr;
}

void DesignSession::toggleWindow(DesignWindow w) {
    // A copy: the toggle may offer another window in its place.
    const std::function<void()> toggle = offers_[size_t(w)].toggle;
    if (toggle) toggle();
}

void DesignSession::showWindow(DesignWindow w) {
    if (!windowShown(w)) {
        toggleWindow(w);
        return;
    }
    // qobject_cast gives null for an offer that is not a widget, and such an offer is then left as
    // it is.
    if (auto* widget = qobject_cast<QWidget*>(offers_[size_t(w)].window)) {
        widget->raise();
        widget->activateWindow();
    }
}

bool DesignSession::windowShown(DesignWindow w) const {
    const Offer& o = offers_[size_t(w)];
    // An offer without a shown function counts as hidden.
    return o.shown && o.shown();
}

} // namespace kentra::ui
