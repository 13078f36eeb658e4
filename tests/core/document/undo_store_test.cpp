/*
 * Tests undodata, an undo store that keeps its undo and redo steps in two files inside a folder of
 * its own. It drives storeStep, undo and redo on a small VelLayer made by twoBars. The first test
 * records the undo file's size after each step to check three things: an undo trims the file back
 * to the length it had before that step was stored, a new storeStep after an undo empties the redo
 * side, and clear drops all history. The second test checks that two stores get different folders,
 * that cursorMode survives a restore, and that the folder is removed once the store goes out of
 * scope.
 */
#include "core/document/undo_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/document/vel_layer.h"

using namespace kentra;

namespace {

// Builds the smallest layer the tests need: two bars, sized to four courses.
VelLayer twoBars() {
    VelLayer l;
    l.addBar();
    l.addBar();
    l.resizeCourses(4);
    return l;
}

// Reads the first value of the first lap of bar 0, which is the field the test edits to tell one
// stored step from another.
int firstOf(const VelLayer& l) {
    return l.bars[0].laps[0].first;
}

} // namespace

TEST(UndoStore, UndoRedoSequences) {
    undodata u;
    ASSERT_TRUE(u.ok());
    EXPECT_TRUE(std::filesystem::exists(u.folder() + "/temp.und"));
    EXPECT_TRUE(std::filesystem::exists(u.folder() + "/temp.rnd"));
    VelLayer l = twoBars();
    VelLayer nothing = l;
    // With nothing stored, both directions refuse and return false.
    EXPECT_FALSE(u.undo(l));
    EXPECT_FALSE(u.redo(l));

    // edit, edit, undo, undo restores the start; redo, redo the last edit.
    int64_t sizes[3];
    sizes[0] = u.undoFileSize();
    // storeStep saves the layer as it is before the edit that follows, so an undo brings back this
    // state.
    ASSERT_TRUE(u.storeStep(l));
    l.bars[0].laps[0].first = 10;
    sizes[1] = u.undoFileSize();
    ASSERT_TRUE(u.storeStep(l));
    l.bars[0].laps[0].first = 20;
    l.yarns.push_back(createDefaultYarn());
    sizes[2] = u.undoFileSize();
    EXPECT_EQ(u.undoCount(), 2u);

    ASSERT_TRUE(u.undo(l));
    EXPECT_EQ(firstOf(l), 10);
    EXPECT_EQ(l.yarns.size(), 1u);
    EXPECT_EQ(u.undoFileSize(), sizes[1]); // exactly as long as before the undone step was stored
    ASSERT_TRUE(u.undo(l));
    // 2 is the value the unedited bars from twoBars start with.
    EXPECT_EQ(firstOf(l), 2);
    EXPECT_EQ(u.undoFileSize(), sizes[0]);
    EXPECT_FALSE(u.canUndo());
    EXPECT_EQ(l.bars[1].cellCount(), 1); // threading expanded after the restore

    // The last edit (20 and a second yarn) was never passed to storeStep. It comes back because
    // the first undo saved the current layer to the redo side.
    ASSERT_TRUE(u.redo(l));
    ASSERT_TRUE(u.redo(l));
    EXPECT_EQ(firstOf(l), 20);
    EXPECT_EQ(l.yarns.size(), 2u);
    EXPECT_FALSE(u.canRedo());
    EXPECT_EQ(u.undoFileSize(), sizes[2]);

    // edit, undo, edit: redo is gone.
    ASSERT_TRUE(u.undo(l));
    EXPECT_TRUE(u.canRedo());
    // Storing a step after an undo discards everything that could have been redone.
    ASSERT_TRUE(u.storeStep(l));
    EXPECT_FALSE(u.canRedo());
    EXPECT_EQ(u.redoFileSize(), 0);

    // Clearing (course count change) leaves nothing to undo.
    u.clear();
    EXPECT_FALSE(u.canUndo());
    EXPECT_EQ(u.undoFileSize(), 0);
    VelLayer before = l;
    EXPECT_FALSE(u.undo(l));
    EXPECT_EQ(firstOf(l), firstOf(before));
}

TEST(UndoStore, ChartStateStaysAndFolderIsPrivateAndRemoved) {
    std::string folder;
    {
        undodata a, b;
        ASSERT_TRUE(a.ok() && b.ok());
        // Each store has a folder of its own, so two open stores never share step files.
        EXPECT_NE(a.folder(), b.folder());
        folder = a.folder();
        VelLayer l = twoBars();
        l.cursorMode = 2;
        ASSERT_TRUE(a.storeStep(l));
        l.bars.pop_back();
        ASSERT_TRUE(a.undo(l));
        EXPECT_EQ(l.bars.size(), 2u);
        EXPECT_EQ(l.cursorMode, 2);
    }
    // The store's folder is gone once both stores have left the scope.
    EXPECT_FALSE(std::filesystem::exists(folder));
}
