#pragma once
// Undo and redo of lapping and threading edits: whole layer states kept in two scratch files,
// only their start offsets in memory.
#include <cstdint>
#include <string>
#include <vector>

namespace kentra {

class VelLayer;

class undodata {
public:
    // Creates a private folder under $TMPDIR (or /tmp) holding "temp.und" and "temp.rnd",
    // both empty. ok() tells whether that worked; without the files nothing is stored.
    undodata();
    ~undodata();
    undodata(const undodata&) = delete;
    undodata& operator=(const undodata&) = delete;

    bool ok() const { return undoFd_ >= 0 && redoFd_ >= 0; }
    const std::string& folder() const { return folder_; }

    // Empties both files and both offset lists.
    void clear();
    // Before an edit: appends the layer to the undo file and drops every redo state.
    bool storeStep(const VelLayer& layer);
    bool canUndo() const { return !undoOffsets_.empty(); }
    bool canRedo() const { return !redoOffsets_.empty(); }
    // Swap the live layer's content with the newest undo / redo state. False when there is no
    // state or it cannot be read back; the live layer is then unchanged.
    bool undo(VelLayer& layer);
    bool redo(VelLayer& layer);

    size_t undoCount() const { return undoOffsets_.size(); }
    size_t redoCount() const { return redoOffsets_.size(); }
    int64_t undoFileSize() const;
    int64_t redoFileSize() const;

private:
    bool step(VelLayer& layer, int fromFd, std::vector<int64_t>& fromOffsets, int toFd,
              std::vector<int64_t>& toOffsets);

    std::string folder_;
    std::string undoPath_;
    std::string redoPath_;
    int undoFd_ = -1;
    int redoFd_ = -1;
    // Offsets are 64-bit: many states of a large design pass 2 GB.
    std::vector<int64_t> undoOffsets_;
    std::vector<int64_t> redoOffsets_;
};

} // namespace kentra
