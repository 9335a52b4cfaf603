// What the consultation window's files share: text conversions and which
// fields are phones, shown as stored, or have phrase lists.
#pragma once

#include "consult/ui/slfront.h"

#include "calendar/ui/calendar_window.h"
#include "phrases/ui/sltable.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/rights.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qd::consult::ui {
namespace slfront_parts {
inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& t) { return t.toStdString(); }

inline constexpr const char* kPlace = "SLFrontx2";
inline constexpr const char* kIniFile = "SLFRONT.INI";

inline bool isPhone(int field) { return field == kPhone || field == kMobile; }

// The fields shown as stored; the others trimmed.
inline bool shownAsStored(int field) {
    return field == kDate || field == kTime || field == kPhone || field == kDoneDate ||
           field == kDoneTime || field == kCustNo || field == kMobile;
}

// The phrase list and the label of each field that has one.
inline bool hasPhrases(int field) { return field == kSubject || field == kRemark1 || field >= kRemark2; }
}  // namespace slfront_parts

using namespace slfront_parts;

}  // namespace qd::consult::ui
