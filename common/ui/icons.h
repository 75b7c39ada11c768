#pragma once
// Button and window pictures: the desktop's icon theme when it has the
// icon, Qt's own standard icons otherwise. No artwork ships with the suite.
#include <QIcon>
#include <QStyle>

namespace common::ui {

QIcon Theme_Icon(const char* theme_name, QStyle::StandardPixmap fallback);

}  // namespace common::ui
