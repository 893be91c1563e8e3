// The undo history on its own: what merges into a step, what seals it, and where the saved
// state stands as steps are undone, redone and dropped.

#include "core/edithistory.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tallyforge;

namespace {

using Kind = EditHistory::Change::Kind;

constexpr int kPrice = 5;
constexpr int kSell = 6;

} // namespace

TEST(EditHistory, TypingIntoOneFieldIsOneStep) {
    EditHistory history;
    history.RecordReplace(3, "a,1", "a,12", kPrice);
    history.RecordReplace(3, "a,12", "a,123", kPrice);
    const auto undone = history.Undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->kind, Kind::Replace);
    EXPECT_EQ(undone->index, 3U);
    EXPECT_EQ(undone->before, "a,1");
    EXPECT_EQ(undone->after, "a,123");
    EXPECT_FALSE(history.CanUndo());
}

TEST(EditHistory, WhatEndsAStep) {
    const struct {
        const char* name;
        std::size_t secondIndex;
        int secondSource;
        bool sealBetween;
        int steps;
    } rows[] = {
        {"same line, same field", 1, kPrice, false, 1},
        {"another field", 1, kSell, false, 2},
        {"another line", 2, kPrice, false, 2},
        {"sealed between (a selection, a save)", 1, kPrice, true, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EditHistory history;
        history.RecordReplace(1, "x", "xa", kPrice);
        if (row.sealBetween) {
            history.Seal();
        }
        history.RecordReplace(row.secondIndex, "xa", "xab", row.secondSource);
        int steps = 0;
        while (history.Undo()) {
            ++steps;
        }
        EXPECT_EQ(steps, row.steps);
    }
}

TEST(EditHistory, AStepBackWhereItBeganIsDropped) {
    EditHistory history;
    history.RecordReplace(0, "100", "1007", kPrice);
    EXPECT_TRUE(history.Changed());
    history.RecordReplace(0, "1007", "100", kPrice);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.Changed());
    history.RecordReplace(0, "100", "100", kPrice); // no change, no step
    EXPECT_FALSE(history.CanUndo());
}

TEST(EditHistory, InsertAndDeleteAreStepsOfTheirOwn) {
    EditHistory history;
    history.RecordInsert(2, "new");
    history.RecordReplace(2, "new", "newer", kPrice);
    history.RecordDelete(0, "first");
    EXPECT_EQ(history.Undo()->kind, Kind::Delete);
    EXPECT_EQ(history.Undo()->kind, Kind::Replace);
    const auto insert = history.Undo();
    EXPECT_EQ(insert->kind, Kind::Insert);
    EXPECT_EQ(insert->after, "new");
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(history.Redo()->kind, Kind::Insert);
}

TEST(EditHistory, TheSavedState) {
    EditHistory history;
    history.RecordReplace(0, "a", "b", kPrice);
    history.MarkSaved();
    EXPECT_FALSE(history.Changed());
    history.RecordReplace(0, "b", "c", kPrice); // the save sealed the step before
    EXPECT_TRUE(history.Changed());
    history.Undo();
    EXPECT_FALSE(history.Changed());
    history.Undo();
    EXPECT_TRUE(history.Changed());
    // A new change where the saved state could still be redone makes it unreachable.
    history.RecordReplace(0, "a", "z", kSell);
    EXPECT_TRUE(history.Changed());
    history.Undo();
    EXPECT_TRUE(history.Changed());
    ASSERT_TRUE(history.Redo());
    EXPECT_TRUE(history.Changed());
    history.Clear();
    EXPECT_FALSE(history.Changed());
    EXPECT_FALSE(history.CanUndo());
}
