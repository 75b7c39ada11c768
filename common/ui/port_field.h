#pragma once
// The port field of both programs' windows: a list of the CAN interfaces
// found on this computer that also takes a port typed by hand (a udev link
// such as /dev/serial/by-id/..., a simulator's pseudo-terminal, can:vcan0).
#include <QComboBox>
#include <string>
#include <vector>

#include "common/serial/port_list.h"

namespace common::ui {

// Makes `field` editable and gives it an entry per choice; the first entry
// is chosen. The entry's data is the port argument.
void Fill_Port_Field(QComboBox& field, const std::vector<common::serial::Port_Choice>& choices);

// The port argument the field stands for: the chosen entry's argument while
// its label is shown unchanged, otherwise the text as typed (empty when
// nothing is there), in the bytes the system uses for file names.
std::string Chosen_Port(const QComboBox& field);

// Whether the field's port was typed by hand rather than picked.
bool Port_Typed(const QComboBox& field);

// Shows a port used before: the entry whose argument it is, or, for a port
// typed by hand, the port as text. A picked port that is no longer listed
// leaves the field as it is.
void Choose_Port(QComboBox& field, const std::string& argument, bool typed);

}  // namespace common::ui
