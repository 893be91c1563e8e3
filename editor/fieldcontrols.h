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

namespace Tallyforge {

class FieldControl {
public:
    FieldControl() = default;
    FieldControl(Edit* edit) : edit_(edit) {}     // NOLINT: a field shown by an edit
    FieldControl(ComboBox* list) : list_(list) {} // NOLINT: a field shown by a drop-down

    Edit* AsEdit() const { return edit_; }     // null for a drop-down
    ComboBox* AsList() const { return list_; } // null for an edit
    const QObject* Control() const { return Widget(); }
    QWidget* Widget() const { return edit_ != nullptr ? static_cast<QWidget*>(edit_) : list_; }

    std::string Value() const {
        return edit_ != nullptr ? edit_->Bytes() : IntToText(list_->ItemIndex());
    }

    // Empty text, or no entry selected; a changed edit notifies as any program write does.
    void Blank() const {
        if (edit_ != nullptr) {
            edit_->SetBytes("");
        } else {
            list_->SetItemIndex(-1);
        }
    }

    void Bind(const Notify& onChange) const {
        if (edit_ != nullptr) {
            edit_->OnChange = onChange;
        } else {
            list_->OnChange = onChange;
        }
    }

    // Asked before every change of the user's, which it refuses while it names a reason.
    void SetUserGate(const ChangeGate& gate) const {
        if (edit_ != nullptr) {
            edit_->SetUserGate(gate);
        } else {
            list_->SetUserGate(gate);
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
    Edit& EditOf(int number) const { return *(*this)[number].AsEdit(); }
    ComboBox& ListOf(int number) const { return *(*this)[number].AsList(); }

    auto begin() const { return controls_.begin(); }
    auto end() const { return controls_.end(); }

    // The values the controls show, in field order: the line they compose.
    ItemFields Values() const {
        ItemFields values;
        for (std::size_t n = 0; n < values.size(); ++n) {
            values[n] = controls_[n].Value();
        }
        return values;
    }

    // The number of the field that `control` shows, 0 for none.
    int FieldOf(const QObject* control) const {
        for (std::size_t n = 0; n < controls_.size(); ++n) {
            if (controls_[n].Control() == control) {
                return static_cast<int>(n) + 1;
            }
        }
        return 0;
    }

private:
    std::array<FieldControl, kFieldCount> controls_{};
};

} // namespace Tallyforge
