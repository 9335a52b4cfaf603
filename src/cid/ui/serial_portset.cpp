#include "cid/ui/serial_portset.h"

#include "controls/ui/txedit.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace qd::ui {

TFormSLCallerPortSet::TFormSLCallerPortSet(std::string programLog, QWidget* parent)
    : QDialog(parent), programLog_(std::move(programLog)) {
    setWindowTitle(QStringLiteral(" 회선정보추가(20회선)"));

    ExtraLineNames names;
    try {
        names = readExtraLineNames(programLog_);
    } catch (const std::exception&) {
        for (int line = kFirstExtraLine; line <= kLastExtraLine; ++line)
            names[std::size_t(line - kFirstExtraLine)] = "회선" + numberText(line, 2, '0');
    }

    auto* box = new QGroupBox(QStringLiteral(" 회선 이름 "), this);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(8);
    const int perColumn = 5;
    for (int line = kFirstExtraLine; line <= kLastExtraLine; ++line) {
        const int i = line - kFirstExtraLine;
        auto* edit = new controls::TxEdit(box);
        edit->setObjectName(QString::fromStdString("xEdit" + extraLineKey(line)));
        edit->setImeMode(controls::TxEdit::ImeMode::Hangul);
        edit->setText(QString::fromStdString(names[std::size_t(i)]));
        edit->setFixedWidth(120);
        xEditCIDx[std::size_t(i)] = edit;
        auto* label = new QLabel(QStringLiteral("%1번").arg(line), box);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(edit);
        grid->addWidget(label, i % perColumn, (i / perColumn) * 2);
        grid->addWidget(edit, i % perColumn, (i / perColumn) * 2 + 1);
    }

    BitBtnOK = new QPushButton(QStringLiteral("저장[F12]"), this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnCancel = new QPushButton(QStringLiteral("취소[Esc]"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    for (QPushButton* b : {BitBtnOK, BitBtnCancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(box);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtnOK, &QPushButton::clicked, this, &TFormSLCallerPortSet::save);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    restoreWindowPosition(this, programLog_, kPortSetPositionName, 120, 40);
    xEditCIDx[0]->setFocus();
}

void TFormSLCallerPortSet::save() {
    ExtraLineNames names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = xEditCIDx[i]->text().toStdString();
    if (const int bad = unstorableExtraLine(names)) {
        inform(QStringLiteral("%1번 회선 이름에 저장할 수 없는 글자가 있습니다.").arg(bad), this);
        xEditCIDx[std::size_t(bad - kFirstExtraLine)]->setFocus();
        return;
    }
    try {
        saveExtraLineNames(programLog_, names);
    } catch (const std::exception& e) {
        inform(QStringLiteral("회선 이름을 저장하지 못했습니다.\n") + QString::fromUtf8(e.what()),
               this);
        return;
    }
    accept();
}

void TFormSLCallerPortSet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) {
        save();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc cancels
}

void TFormSLCallerPortSet::done(int result) {
    saveWindowPosition(this, programLog_, kPortSetPositionName);
    QDialog::done(result);
}

}  // namespace qd::ui
