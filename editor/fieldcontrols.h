#pragma once
// The twenty field controls, indexed by field number: the one place that knows which control
// shows which field. Each is an edit or a drop-down; a drop-down's value is its selected index
// written in decimal ("-1" when none is selected).

#include "toolkit/combobox.h"
#include "toolkit/edit.h"

#include "record/inttext.h"
#include "record/itemline.h"

#include <array>
#include <string>

class FieldControl {
public:
    FieldControl() = default;
    FieldControl(Edit* edit) : edit_(edit) {}     // NOLINT: a field shown by an edit
    FieldControl(ComboBox* list) : list_(list) {} // NOLINT: a field shown by a drop-down

    Edit* edit() const { return edit_; }     // null for a drop-down
    ComboBox* list() const { return list_; } // null for an edit
    const QObject* control() const { return widget(); }
    QWidget* widget() const { return edit_ != nullptr ? static_cast<QWidget*>(edit_) : list_; }

    std::string value() const {
        return edit_ != nullptr ? edit_->Text() : IntToText(list_->ItemIndex());
    }

    // Empty text, or no entry selected; a changed edit notifies as any program write does.
    void blank() const {
        if (edit_ != nullptr) {
            edit_->SetText("");
        } else {
            list_->SetItemIndex(-1);
        }
    }

    void bind(const Notify& onChange) const {
        if (edit_ != nullptr) {
            edit_->OnChange = onChange;
        } else {
            list_->OnChange = onChange;
        }
    }

private:
    Edit* edit_ = nullptr;
    ComboBox* list_ = nullptr;
};

class FieldControls {
public:
    FieldControls() = default;
    explicit FieldControls(const std::array<FieldControl, kFieldCount>& controls)
        : controls_(controls) {}

    // Field `number`, from 1 to 20.
    const FieldControl& operator[](int number) const {
        return controls_[static_cast<std::size_t>(number - 1)];
    }
    Edit& edit(int number) const { return *(*this)[number].edit(); }
    ComboBox& list(int number) const { return *(*this)[number].list(); }

    auto begin() const { return controls_.begin(); }
    auto end() const { return controls_.end(); }

    // The values the controls show, in field order: the line they compose.
    ItemFields values() const {
        ItemFields values;
        for (std::size_t n = 0; n < values.size(); ++n) {
            values[n] = controls_[n].value();
        }
        return values;
    }

    // The number of the field that `control` shows, 0 for none.
    int fieldOf(const QObject* control) const {
        for (std::size_t n = 0; n < controls_.size(); ++n) {
            if (controls_[n].control() == control) {
                return static_cast<int>(n) + 1;
            }
        }
        return 0;
    }

private:
    std::array<FieldControl, kFieldCount> controls_{};
};
