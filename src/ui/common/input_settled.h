#pragma once
// Calls a function once after each burst of user input anywhere in the program (key and mouse
// releases, wheel turns), when the event loop is idle again. Windows edit the document in place,
// so this is where a look at "has anything changed?" belongs.
#include <QObject>
#include <functional>

namespace kentra::ui {

class InputSettledWatcher : public QObject {
public:
    InputSettledWatcher(QObject* parent, std::function<void()> onSettled);
    ~InputSettledWatcher() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onSettled_;
    bool pending_ = false;
};

} // namespace kentra::ui
