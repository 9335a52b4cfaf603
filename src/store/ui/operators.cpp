#include "store/ui/operators.h"

#include "store/rights.h"
#include "store/ui/login.h"
#include "store/ui/messages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qd::ui {

namespace {

QString changeText(OperatorChange c) {
    switch (c) {
        case OperatorChange::Ok: return QStringLiteral("저장되었습니다");
        case OperatorChange::BadId:
            return QStringLiteral("아이디는 영문 14자(한글 7자) 이내로, [ ] = ; # 없이 입력하십시오");
        case OperatorChange::BadName: return QStringLiteral("이름에 쓸 수 없는 글자가 있습니다");
        case OperatorChange::NotFound: return QStringLiteral("등록되지 않은 아이디입니다");
        case OperatorChange::BadPassword: return QStringLiteral("비밀번호를 입력하십시오");
        case OperatorChange::LastSupervisor:
            return QStringLiteral(
                "비밀번호를 사용하는 동안에는 비밀번호가 있는 관리자가 한 명 이상 있어야 합니다");
    }
    return {};
}

QString yn(bool b) { return b ? QStringLiteral("O") : QString(); }

}  // namespace

TFormSLUsers::TFormSLUsers(std::string programLog, std::string dataLog, QWidget* parent)
    : QDialog(parent), programLog_(std::move(programLog)), dataLog_(std::move(dataLog)) {
    setWindowTitle(QStringLiteral(" 사용자 관리"));

    gridUsers = new QTableWidget(0, 8, this);
    gridUsers->setObjectName("gridUsers");
    gridUsers->setHorizontalHeaderLabels({QStringLiteral("아이디"), QStringLiteral("이름"),
                                          QStringLiteral("추가"), QStringLiteral("수정"),
                                          QStringLiteral("삭제"), QStringLiteral("출력"),
                                          QStringLiteral("관리"), QStringLiteral("비밀번호")});
    gridUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    gridUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridUsers->verticalHeader()->hide();
    gridUsers->setColumnWidth(0, 100);
    gridUsers->setColumnWidth(1, 100);
    for (int c = 2; c < 7; ++c) gridUsers->setColumnWidth(c, 40);
    gridUsers->setMinimumWidth(480);
    gridUsers->horizontalHeader()->setStretchLastSection(true);

    editId = new QLineEdit(this);
    editId->setObjectName("editId");
    editName = new QLineEdit(this);
    editName->setObjectName("editName");
    checkAdd = new QCheckBox(QStringLiteral("추가"), this);
    checkRep = new QCheckBox(QStringLiteral("수정"), this);
    checkDel = new QCheckBox(QStringLiteral("삭제"), this);
    checkPrt = new QCheckBox(QStringLiteral("출력"), this);
    checkSup = new QCheckBox(QStringLiteral("관리자"), this);
    editPassword = new QLineEdit(this);
    editPassword->setObjectName("editPassword");
    editPassword->setEchoMode(QLineEdit::Password);
    editPassword->setPlaceholderText(QStringLiteral("바꿀 때만 입력"));
    editPassword2 = new QLineEdit(this);
    editPassword2->setObjectName("editPassword2");
    editPassword2->setEchoMode(QLineEdit::Password);
    checkUsePass = new QCheckBox(QStringLiteral("비밀번호 사용"), this);
    checkUsePass->setObjectName("checkUsePass");
    labelMessage = new QLabel(this);
    labelMessage->setObjectName("labelMessage");
    labelMessage->setWordWrap(true);

    bitBtnNew = new QPushButton(QStringLiteral("신규[F2]"), this);
    bitBtnSave = new QPushButton(QStringLiteral("저장[F12]"), this);
    bitBtnDelete = new QPushButton(QStringLiteral("삭제[F4]"), this);
    bitBtnClose = new QPushButton(QStringLiteral("닫기[Esc]"), this);

    auto* rights = new QHBoxLayout;
    for (QCheckBox* c : {checkAdd, checkRep, checkDel, checkPrt, checkSup}) rights->addWidget(c);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("아이디"), editId);
    form->addRow(QStringLiteral("이름"), editName);
    form->addRow(QStringLiteral("권한"), rights);
    form->addRow(QStringLiteral("비밀번호"), editPassword);
    form->addRow(QStringLiteral("비밀번호 확인"), editPassword2);
    auto* box = new QGroupBox(QStringLiteral("사용자"), this);
    box->setLayout(form);

    auto* side = new QVBoxLayout;
    side->addWidget(box);
    side->addWidget(checkUsePass);
    side->addWidget(labelMessage);
    side->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(gridUsers, 1);
    top->addLayout(side);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bitBtnNew);
    buttons->addWidget(bitBtnSave);
    buttons->addWidget(bitBtnDelete);
    buttons->addStretch();
    buttons->addWidget(bitBtnClose);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);
    resize(900, 360);

    confirm = [this](const QString& text) { return ask(text, this); };

    connect(gridUsers, &QTableWidget::currentCellChanged, this,
            [this](int row) { showRow(row); });
    connect(bitBtnNew, &QPushButton::clicked, this, &TFormSLUsers::newOperator);
    connect(bitBtnSave, &QPushButton::clicked, this, &TFormSLUsers::saveCurrent);
    connect(bitBtnDelete, &QPushButton::clicked, this, &TFormSLUsers::removeCurrent);
    connect(bitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(checkUsePass, &QCheckBox::clicked, this, &TFormSLUsers::switchPasswords);
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this,
            &TFormSLUsers::newOperator);
    connect(new QShortcut(QKeySequence(Qt::Key_F12), this), &QShortcut::activated, this,
            &TFormSLUsers::saveCurrent);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this,
            &TFormSLUsers::removeCurrent);

    askSignIn = [this] {
        TFormSLLogin login(programLog_, dataLog_, this);
        login.exec();
    };

    reload();
    enableEditing();
}

void TFormSLUsers::enableEditing() {
    // A program started before the first password keeps this PC's rights, but
    // managing operators then asks for a supervisor who has signed in.
    const bool supervisor = hasRight(Right::Sup, programLog_, dataLog_) &&
                            (signedInId() || !signInRequired(dataLog_));
    for (QWidget* w : std::initializer_list<QWidget*>{
             editId, editName, checkAdd, checkRep, checkDel, checkPrt, checkSup, editPassword,
             editPassword2, checkUsePass, bitBtnNew, bitBtnSave, bitBtnDelete})
        w->setEnabled(supervisor);
    if (!supervisor) say(QStringLiteral("관리자만 사용자를 관리할 수 있습니다"));
}

void TFormSLUsers::say(const QString& text) { labelMessage->setText(text); }

void TFormSLUsers::reload() {
    const QString keep = editId->text();
    {
        QSignalBlocker block(checkUsePass);
        checkUsePass->setChecked(!passwordsOff(dataLog_));
    }
    std::vector<Operator> ops;
    try {
        ops = listOperators(dataLog_);
    } catch (const OperatorStoreError&) {
        say(QStringLiteral("사용자 정보를 읽을 수 없습니다"));
    }
    QSignalBlocker block(gridUsers);
    gridUsers->setRowCount(int(ops.size()));
    int select = -1;
    for (int r = 0; r < int(ops.size()); ++r) {
        const Operator& op = ops[std::size_t(r)];
        const QString cells[] = {QString::fromStdString(op.id), QString::fromStdString(op.name),
                                 yn(op.add), yn(op.rep), yn(op.del), yn(op.prt), yn(op.sup),
                                 op.hasPassword ? QStringLiteral("설정") : QStringLiteral("없음")};
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 2) item->setTextAlignment(Qt::AlignCenter);
            gridUsers->setItem(r, c, item);
        }
        if (cells[0].compare(keep, Qt::CaseInsensitive) == 0) select = r;
    }
    if (select < 0 && keep.isEmpty() && !ops.empty()) select = 0;
    if (select >= 0) {
        gridUsers->setCurrentCell(select, 0);
        showRow(select);
    }
}

void TFormSLUsers::showRow(int row) {
    if (row < 0 || row >= gridUsers->rowCount()) return;
    std::optional<Operator> op;
    try {
        op = findOperator(dataLog_, gridUsers->item(row, 0)->text().toStdString());
    } catch (const OperatorStoreError&) {
        say(QStringLiteral("사용자 정보를 읽을 수 없습니다"));
        return;
    }
    if (!op) return;
    editId->setText(QString::fromStdString(op->id));
    editId->setReadOnly(true);
    editName->setText(QString::fromStdString(op->name));
    checkAdd->setChecked(op->add);
    checkRep->setChecked(op->rep);
    checkDel->setChecked(op->del);
    checkPrt->setChecked(op->prt);
    checkSup->setChecked(op->sup);
    editPassword->clear();
    editPassword2->clear();
}

void TFormSLUsers::newOperator() {
    QSignalBlocker block(gridUsers);
    gridUsers->clearSelection();
    gridUsers->setCurrentCell(-1, -1);
    editId->clear();
    editId->setReadOnly(false);
    editName->clear();
    for (QCheckBox* c : {checkAdd, checkRep, checkDel, checkPrt}) c->setChecked(true);
    // The first operator manages the others.
    checkSup->setChecked(gridUsers->rowCount() == 0);
    editPassword->clear();
    editPassword2->clear();
    say(QString());
    editId->setFocus();
}

void TFormSLUsers::saveCurrent() {
    if (editPassword->text() != editPassword2->text()) {
        say(QStringLiteral("비밀번호와 비밀번호 확인이 서로 다릅니다"));
        return;
    }
    Operator op;
    op.id = editId->text().trimmed().toStdString();
    op.name = editName->text().trimmed().toStdString();
    op.add = checkAdd->isChecked();
    op.rep = checkRep->isChecked();
    op.del = checkDel->isChecked();
    op.prt = checkPrt->isChecked();
    op.sup = checkSup->isChecked();
    try {
        OperatorChange r = saveOperator(dataLog_, op);
        if (r != OperatorChange::Ok) {
            say(changeText(r));
            return;
        }
        if (!editPassword->text().isEmpty()) {
            r = setPassword(dataLog_, op.id, editPassword->text().toStdString());
            if (r == OperatorChange::LastSupervisor) {
                // The first password makes operators sign in: it goes to a supervisor.
                editId->setReadOnly(true);
                reload();
                say(QStringLiteral("사용자는 저장되었으나 비밀번호는 저장하지 않았습니다.\n"
                                   "비밀번호를 사용하는 동안 첫 비밀번호는 관리자에게 먼저 "
                                   "지정해야 합니다. 그렇지 않으면 관리자 기능을 쓸 수 있는 "
                                   "사람이 없게 됩니다."));
                return;
            }
        }
        say(changeText(r));
        if (r != OperatorChange::Ok) return;
    } catch (const std::exception& e) {
        say(QStringLiteral("사용자 정보를 저장할 수 없습니다: ") + QString::fromStdString(e.what()));
        return;
    }
    editId->setReadOnly(true);
    reload();
    // The first password makes operators sign in; so does this one.
    if (signInRequired(dataLog_) && !signedInId() && askSignIn) {
        const QString message = labelMessage->text();
        askSignIn();
        enableEditing();
        if (hasRight(Right::Sup, programLog_, dataLog_)) say(message);
    }
}

void TFormSLUsers::removeCurrent() {
    const QString id = editId->text().trimmed();
    if (id.isEmpty() || !editId->isReadOnly()) return;
    if (!confirm(QStringLiteral("사용자 [ %1 ] 을(를) 삭제하시겠습니까?").arg(id))) return;
    try {
        const OperatorChange r = removeOperator(dataLog_, id.toStdString());
        if (r != OperatorChange::Ok) {
            say(changeText(r));
            return;
        }
    } catch (const std::exception& e) {
        say(QStringLiteral("사용자 정보를 저장할 수 없습니다: ") + QString::fromStdString(e.what()));
        return;
    }
    newOperator();
    reload();
    say(QStringLiteral("삭제되었습니다"));
}

void TFormSLUsers::switchPasswords(bool on) {
    try {
        const OperatorChange r = usePasswords(dataLog_, on);
        say(r == OperatorChange::Ok ? (on ? QStringLiteral("비밀번호를 사용합니다")
                                          : QStringLiteral("비밀번호를 사용하지 않습니다"))
                                    : changeText(r));
        // From now on rights come from the signed-in operator.
        if (r == OperatorChange::Ok && on && !signedInId() && askSignIn) askSignIn();
    } catch (const std::exception& e) {
        say(QStringLiteral("사용자 정보를 저장할 수 없습니다: ") + QString::fromStdString(e.what()));
    }
    {
        QSignalBlocker block(checkUsePass);
        checkUsePass->setChecked(!passwordsOff(dataLog_));
    }
    const QString message = labelMessage->text();
    enableEditing();
    if (hasRight(Right::Sup, programLog_, dataLog_)) say(message);
}

}  // namespace qd::ui
