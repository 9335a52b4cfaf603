// What the files of the order window share: text conversions, colours, the
// fields of the form and where they live in the order and the customer. Only
// the order window's own files include this.
#pragma once

#include "customers/customer.h"
#include "orders/order_record.h"
#include "store/phone.h"

#include <QColor>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace qd::orders::ui::dayparts {

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& t) { return t.toStdString(); }

// A colour number of the settings files (blue, green, red from the high byte
// down) as a colour.
inline QColor fromColourNumber(long long n) {
    return QColor(static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF),
                  static_cast<int>((n >> 16) & 0xFF));
}

inline const QColor kReadOnlyColour(235, 235, 235);

// The fields of the form and where they live in it.
using CustomerText = std::string Customer::*;
using OrderText = std::string OrderRecord::*;
using OrderNumber = long long OrderRecord::*;

inline const std::vector<std::pair<const char*, CustomerText>>& customerTexts() {
    static const std::vector<std::pair<const char*, CustomerText>> v = {
        {"SLM01", &Customer::SLM01}, {"SLM02", &Customer::SLM02}, {"SLM04", &Customer::SLM04},
        {"SLM07", &Customer::SLM07}, {"SLM12", &Customer::SLM12}, {"SLM24", &Customer::SLM24},
        {"SLM27", &Customer::SLM27}, {"SLM28", &Customer::SLM28}, {"SLM31", &Customer::SLM31},
        {"SLM32", &Customer::SLM32}, {"SLM33", &Customer::SLM33}, {"SLM34", &Customer::SLM34},
        {"SLM35", &Customer::SLM35}, {"SLM36", &Customer::SLM36}, {"SLM37", &Customer::SLM37},
        {"TBM21", &Customer::TBM21}, {"TBM22", &Customer::TBM22}, {"TBM23", &Customer::TBM23},
    };
    return v;
}

inline const std::vector<std::pair<const char*, OrderText>>& orderTexts() {
    static const std::vector<std::pair<const char*, OrderText>> v = {
        {"TSD03", &OrderRecord::TSD03}, {"TSD04", &OrderRecord::TSD04},
        {"TSD05", &OrderRecord::TSD05}, {"TSD11", &OrderRecord::TSD11},
        {"TSD12", &OrderRecord::TSD12}, {"TSD13", &OrderRecord::TSD13},
        {"TSD21", &OrderRecord::TSD21}, {"TSD22", &OrderRecord::TSD22},
        {"TSD23", &OrderRecord::TSD23}, {"TSD31", &OrderRecord::TSD31},
        {"TSD35", &OrderRecord::TSD35}, {"TSD38", &OrderRecord::TSD38},
        {"TSD40", &OrderRecord::TSD40}, {"TSD41", &OrderRecord::TSD41},
        {"TSD42", &OrderRecord::TSD42}, {"TSD44", &OrderRecord::TSD44},
        {"TSD45", &OrderRecord::TSD45}, {"TSD79", &OrderRecord::TSD79},
    };
    return v;
}

inline const std::vector<std::pair<const char*, OrderNumber>>& orderNumbers() {
    static const std::vector<std::pair<const char*, OrderNumber>> v = {
        {"TSD10", &OrderRecord::TSD10}, {"TSD30", &OrderRecord::TSD30},
        {"TSD32", &OrderRecord::TSD32}, {"TSD36", &OrderRecord::TSD36},
        {"TSD37", &OrderRecord::TSD37},
    };
    return v;
}

// Phone edits show the display form and are grouped when left. The mobile
// SLM12 is not among them: its picture shapes it.
inline bool showsPhone(const std::string& f) { return f != "SLM12" && isPhoneField(f); }

}  // namespace qd::orders::ui::dayparts
