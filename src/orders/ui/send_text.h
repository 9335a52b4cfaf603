// A composed text (SmsDraft) handed to the SMS part: one person, or every
// flagged driver of the drivers' table TBD.DBF ("A"); a draft marked sendNow
// goes out on its own without the composition window.
#pragma once

#include "orders/progress_texts.h"
#include "sms/txsms.h"

#include <string>

class QWidget;

namespace qd::orders::ui {

// The request for one person (mode "P"); "A" requests also need the table.
sms::TxSMS smsRequest(const SmsDraft& draft);
// Opens the drivers' table for an "A" draft and hands the request over.
void sendDraft(QWidget* parent, const SmsDraft& draft, const std::string& dataFolder);

}  // namespace qd::orders::ui
