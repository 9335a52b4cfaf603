#include "sms/ui/smsmessage.h"

#include "store/codec.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qd::sms::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// Stored messages keep CR LF; the edits show lines.
QString shown(const std::string& text) {
    QString t = q(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}
std::string stored(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s(t);
}

void openLibrary(store::Table& t, QWidget* parent) {
    try {
        openTable(t, TableId::SmsTexts, dataFolder(), fullCommitOf(programFolder()));
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromUtf8(e.what()), parent);
    }
}

}  // namespace

// ---- TFormSLSMSMsgGet ----

TFormSLSMSMsgGet::TFormSLSMSMsgGet(const QString& group, const QString& message, QWidget* parent)
    : QDialog(parent) {
    setObjectName("TFormSLSMSMsgGet");
    setWindowTitle(QStringLiteral(" 이모티콘-등록"));
    EditGroup = new QLineEdit(group, this);
    EditGroup->setObjectName("EditGroup");
    MemoMessage = new QPlainTextEdit(message, this);
    MemoMessage->setObjectName("MemoMessage");
    MemoMessage->setMinimumSize(240, 160);
    BitBtnSave = qd::ui::namedButton(this, "BitBtnSave", QStringLiteral("자료저장[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormSLSMSMsgGet::save);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("메시지 그룹"), this), 0, 0);
    form->addWidget(EditGroup, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("메시지 내용"), this), 1, 0, Qt::AlignTop);
    form->addWidget(MemoMessage, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnSave);
    buttons->addWidget(BitBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
}

QString TFormSLSMSMsgGet::group() const { return EditGroup->text(); }
QString TFormSLSMSMsgGet::message() const { return MemoMessage->toPlainText(); }

void TFormSLSMSMsgGet::save() {
    const std::string g = trim(s(EditGroup->text()));
    if (codec::columns(g) > kLibraryGroupColumns) {
        qd::ui::inform(QStringLiteral("메시지 그룹은 %1자(한글 %2자)까지 입력할 수 있습니다.")
                           .arg(kLibraryGroupColumns)
                           .arg(kLibraryGroupColumns / 2),
                       this);
        EditGroup->setFocus();
        return;
    }
    if (isBlank(s(MemoMessage->toPlainText()))) {
        qd::ui::inform(QString::fromUtf8(kLibraryEmptyMessage), this);
        MemoMessage->setFocus();
        return;
    }
    for (const QString& t : {EditGroup->text(), MemoMessage->toPlainText()}) {
        if (const std::string bad = codec::firstUnencodable(s(t)); !bad.empty()) {
            qd::ui::inform(QStringLiteral("저장할 수 없는 글자가 있습니다 ( ") + q(bad) + QStringLiteral(" )"), this);
            return;
        }
    }
    accept();
}

void TFormSLSMSMsgGet::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F12) return save();
    QDialog::keyPressEvent(e);
}

// ---- TFormSLSMSMessage ----

TFormSLSMSMessage::TFormSLSMSMessage(const std::string& dataFolderPath, const std::string& programLogPath,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName("TFormSLSMSMessage");
    setWindowTitle(QStringLiteral(" 문자메시지 - 이모티콘"));
    GridMessages = new QTableWidget(0, 2, this);
    GridMessages->setObjectName("GridMessages");
    GridMessages->setHorizontalHeaderLabels({QStringLiteral("메시지 그룹"), QStringLiteral("메시지 내용")});
    GridMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridMessages->setSelectionMode(QAbstractItemView::SingleSelection);
    GridMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridMessages->verticalHeader()->hide();
    GridMessages->horizontalHeader()->setStretchLastSection(true);
    GridMessages->setColumnWidth(0, 130);
    LabelPosition = new QLabel(this);
    LabelPosition->setObjectName("LabelPosition");
    auto* previews = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        auto* p = new QLabel(this);
        p->setObjectName(QStringLiteral("LabelPreview%1").arg(i));
        p->setFrameShape(QFrame::Box);
        p->setWordWrap(true);
        p->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        p->setFixedSize(120, 110);
        p->setStyleSheet(i == 0 ? QStringLiteral("background: #fff8d0;") : QStringLiteral("background: white;"));
        Previews.push_back(p);
        previews->addWidget(p, i / 3, i % 3);
    }
    BitBtnNew = qd::ui::namedButton(this, "BitBtnNew", QStringLiteral("신규입력[F2]"));
    BitBtnEdit = qd::ui::namedButton(this, "BitBtnEdit", QStringLiteral("자료수정[F3]"));
    BitBtnDelete = qd::ui::namedButton(this, "BitBtnDelete", QStringLiteral("자료삭제[F4]"));
    BitBtnSelect = qd::ui::namedButton(this, "BitBtnSelect", QStringLiteral("자료선택[F12]"));
    BitBtnClose = qd::ui::namedButton(this, "BitBtnClose", QStringLiteral("닫기[Esc]"));
    connect(BitBtnNew, &QPushButton::clicked, this, &TFormSLSMSMessage::addEntry);
    connect(BitBtnEdit, &QPushButton::clicked, this, &TFormSLSMSMessage::editEntry);
    connect(BitBtnDelete, &QPushButton::clicked, this, &TFormSLSMSMessage::deleteEntry);
    connect(BitBtnSelect, &QPushButton::clicked, this, &TFormSLSMSMessage::choose);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(GridMessages, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });
    connect(GridMessages, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });

    const std::string dlog = dataLog(dataFolderPath);
    const QString denied = QStringLiteral("이 PC의 사용자에게 권한이 없습니다.");
    const std::pair<QPushButton*, Right> rights[] = {
        {BitBtnNew, Right::Add}, {BitBtnEdit, Right::Rep}, {BitBtnDelete, Right::Del}};
    for (const auto& [button, right] : rights) {
        const bool may = hasRight(right, programLogPath, dlog);
        button->setEnabled(may);
        button->setToolTip(may ? QString() : denied);
    }

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtnNew, BitBtnEdit, BitBtnDelete}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(LabelPosition);
    buttons->addWidget(BitBtnSelect);
    buttons->addWidget(BitBtnClose);
    auto* top = new QHBoxLayout;
    top->addWidget(GridMessages, 1);
    top->addLayout(previews);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);
    resize(820, 360);

    try {
        openTable(table_, TableId::SmsTexts, dataFolderPath, fullCommitOf(programFolder()));
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromUtf8(e.what()), this);
        return;
    }
    reload();
}

void TFormSLSMSMessage::reload(int selectRecNo) {
    if (!table_.isOpen()) return;
    try {
        entries_ = readLibrary(table_);
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromUtf8(e.what()), this);
        entries_.clear();
    }
    GridMessages->setRowCount(static_cast<int>(entries_.size()));
    int select = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        GridMessages->setItem(int(i), 0, new QTableWidgetItem(q(entries_[i].group)));
        GridMessages->setItem(int(i), 1, new QTableWidgetItem(q(entries_[i].summary)));
        if (entries_[i].recNo == selectRecNo) select = int(i);
    }
    if (!entries_.empty()) GridMessages->setCurrentCell(select, 1);
    showCurrent();
}

const LibraryEntry* TFormSLSMSMessage::current() const {
    const int row = GridMessages->currentRow();
    if (row < 0 || row >= int(entries_.size())) return nullptr;
    return &entries_[std::size_t(row)];
}

void TFormSLSMSMessage::showCurrent() {
    const int row = std::max(0, GridMessages->currentRow());
    LabelPosition->setText(QStringLiteral("%1 / %2").arg(entries_.empty() ? 0 : row + 1).arg(entries_.size()));
    for (int i = 0; i < 6; ++i) {
        const std::size_t at = std::size_t(row + i);
        Previews[std::size_t(i)]->setText(at < entries_.size() ? shown(entries_[at].message) : QString());
    }
}

void TFormSLSMSMessage::addEntry() {
    if (!table_.isOpen() || !BitBtnNew->isEnabled()) return;
    TFormSLSMSMsgGet get({}, {}, this);
    if (get.exec() != QDialog::Accepted) return;
    try {
        const int recno = addLibraryEntry(table_, s(get.group()), stored(get.message()));
        reload(recno);
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromUtf8(e.what()), this);
    }
}

void TFormSLSMSMessage::editEntry() {
    if (!BitBtnEdit->isEnabled()) return;
    const LibraryEntry* e = current();
    if (!e) return;
    const LibraryEntry listed = *e;
    TFormSLSMSMsgGet get(q(listed.group), shown(listed.message), this);
    if (get.exec() != QDialog::Accepted) return;
    try {
        const LibraryChange c = changeLibraryEntry(table_, listed, s(get.group()), stored(get.message()));
        if (c != LibraryChange::Done) qd::ui::inform(q(libraryChangeMessage(c)), this);
        reload(listed.recNo);
    } catch (const std::exception& ex) {
        qd::ui::inform(QString::fromUtf8(ex.what()), this);
    }
}

void TFormSLSMSMessage::deleteEntry() {
    if (!BitBtnDelete->isEnabled()) return;
    const LibraryEntry* e = current();
    if (!e) {
        qd::ui::inform(QString::fromUtf8(kLibraryNothingToDelete), this);
        return;
    }
    const LibraryEntry listed = *e;
    if (!qd::ui::ask(q(libraryDeleteQuestion(listed)), this)) return;
    try {
        const LibraryChange c = deleteLibraryEntry(table_, listed);
        if (c != LibraryChange::Done) qd::ui::inform(q(libraryChangeMessage(c)), this);
        reload();
    } catch (const std::exception& ex) {
        qd::ui::inform(QString::fromUtf8(ex.what()), this);
    }
}

void TFormSLSMSMessage::choose() {
    const LibraryEntry* e = current();
    if (!e) return;
    chosen_ = e->message;
    accept();
}

void TFormSLSMSMessage::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_F2: return addEntry();
        case Qt::Key_F3: return editEntry();
        case Qt::Key_F4: return deleteEntry();
        case Qt::Key_F12: return choose();
        default: QDialog::keyPressEvent(e);
    }
}

std::optional<std::string> chooseLibraryMessage(QWidget* parent) {
    TFormSLSMSMessage w(dataFolder(), programLog(programFolder()), parent);
    if (!w.opened()) return std::nullopt;
    if (w.exec() != QDialog::Accepted) return std::nullopt;
    return w.chosen();
}

bool saveToLibrary(const QString& message, QWidget* parent) {
    const std::string m = stored(message);
    if (isBlank(m)) {
        qd::ui::inform(QString::fromUtf8(kLibraryEmptyMessage), parent);
        return false;
    }
    if (const std::string bad = codec::firstUnencodable(m); !bad.empty()) {
        qd::ui::inform(QStringLiteral("저장할 수 없는 글자가 있습니다 ( ") + q(bad) + QStringLiteral(" )"), parent);
        return false;
    }
    store::Table t;
    openLibrary(t, parent);
    if (!t.isOpen()) return false;
    try {
        addLibraryEntry(t, "", m);
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromUtf8(e.what()), parent);
        return false;
    }
    return true;
}

}  // namespace qd::sms::ui
