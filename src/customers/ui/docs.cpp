#include "customers/ui/docs.h"

#include "controls/ui/txedit.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace qd::customers::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

std::function<bool(const QString&)>& opener() {
    static std::function<bool(const QString&)> f;
    return f;
}

// Where the file dialog starts: the folder last used, first the documents'.
QString& lastFolder() {
    static QString f;
    return f;
}

}  // namespace

void setDocumentOpener(std::function<bool(const QString& path)> f) { opener() = std::move(f); }

// ---- folder settings ----

TFormSLDocPath::TFormSLDocPath(const std::string& programLog, const std::string& dataFolder,
                               QWidget* parent)
    : QDialog(parent), programLog_(programLog) {
    setWindowTitle(QStringLiteral(" 환경설정"));
    setObjectName(QStringLiteral("TFormSLDocPath"));
    auto* lay = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" 문서파일 경로설정 "), this);
    auto* g = new QGridLayout(group);
    LabelData = new QLabel(q("→ " + dataFolder), group);
    LabelData->setObjectName(QStringLiteral("LabelData"));
    g->addWidget(LabelData, 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("경로명"), group), 1, 0);
    EditPath = new QLineEdit(group);
    EditPath->setObjectName(QStringLiteral("EditPath"));
    EditPath->setText(q(documentFolderSet(programLog) ? documentFolder(programLog, dataFolder)
                                                      : proposedDocumentFolder(dataFolder)));
    g->addWidget(EditPath, 1, 1);
    ButtonBrowse = qd::ui::namedButton(group, "ButtonBrowse", QStringLiteral("위치변경"));
    g->addWidget(ButtonBrowse, 1, 2);
    lay->addWidget(group);
    BitBtnOK = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral("확인[F12]"));
    lay->addWidget(BitBtnOK, 0, Qt::AlignRight);
    connect(ButtonBrowse, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QStringLiteral("위치변경"),
                                                            EditPath->text());
        if (!d.isEmpty()) EditPath->setText(d);
    });
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormSLDocPath::confirm);
    resize(520, 150);
    qd::ui::restoreWindowPosition(this, programLog_, "SLDocPath", 160, 120, false);
}

void TFormSLDocPath::confirm() {
    const std::string path = trim(s(EditPath->text()));
    if (path.empty()) {
        qd::ui::inform(QStringLiteral("경로명을 입력하십시오."), this);
        return;
    }
    try {
        setDocumentFolder(programLog_, path);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    accept();
}

void TFormSLDocPath::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) return confirm();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

void TFormSLDocPath::done(int r) {
    qd::ui::saveWindowPosition(this, programLog_, "SLDocPath");
    QDialog::done(r);
}

// ---- documents ----

TFormSLDoc::TFormSLDoc(const ExtrasPlace& place, const CustomerBrief& customer, QWidget* parent)
    : QDialog(parent), place_(resolvedPlace(place)), customer_(customer) {
    programLog_ = programLog(place_.programFolder);
    dataLog_ = dataLog(place_.dataFolder);
    setWindowTitle(QStringLiteral(" 문서관리"));
    setObjectName(QStringLiteral("TFormSLDoc"));
    auto* lay = new QVBoxLayout(this);
    auto* name = new QLabel(q(trim(customer_.name) + " ( " + trim(customer_.number) + " )"), this);
    name->setObjectName(QStringLiteral("LabelName"));
    lay->addWidget(name);
    lay->addWidget(new QLabel(QStringLiteral("문서파일이 저장되는 경로는 아래와 같습니다."), this));
    auto* top = new QHBoxLayout;
    LabelPath = new QLabel(this);
    LabelPath->setObjectName(QStringLiteral("LabelPath"));
    top->addWidget(LabelPath, 1);
    ButtonSettings = qd::ui::namedButton(this, "ButtonSettings", QStringLiteral("환경설정"));
    ButtonCheck = qd::ui::namedButton(this, "ButtonCheck", QStringLiteral("상태검사"));
    top->addWidget(ButtonSettings);
    top->addWidget(ButtonCheck);
    lay->addLayout(top);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("문서설명"), this), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("문서파일"), this), 0, 2);
    for (int i = 0; i < kDocumentRows; ++i) {
        const QString n = QString::number(i + 1);
        g->addWidget(new QLabel(n, this), i + 1, 0);
        EditDesc[i] = new controls::TxEdit(this);
        EditDesc[i]->setObjectName("xEditDesc" + n);
        EditDesc[i]->setMaxLength(20);
        EditDesc[i]->setMinimumWidth(160);
        EditFile[i] = new QLineEdit(this);
        EditFile[i]->setObjectName("EditFile" + n);
        EditFile[i]->setReadOnly(true);
        EditFile[i]->setFocusPolicy(Qt::NoFocus);
        ButtonAttach[i] = qd::ui::namedButton(this, "", QStringLiteral("첨부"));
        ButtonClear[i] = qd::ui::namedButton(this, "", QStringLiteral("삭제"));
        ButtonView[i] = qd::ui::namedButton(this, "", QStringLiteral("보기"));
        ButtonAttach[i]->setObjectName("ButtonAttach" + n);
        ButtonClear[i]->setObjectName("ButtonClear" + n);
        ButtonView[i]->setObjectName("ButtonView" + n);
        g->addWidget(EditDesc[i], i + 1, 1);
        g->addWidget(EditFile[i], i + 1, 2);
        g->addWidget(ButtonAttach[i], i + 1, 3);
        g->addWidget(ButtonClear[i], i + 1, 4);
        g->addWidget(ButtonView[i], i + 1, 5);
        connect(ButtonAttach[i], &QPushButton::clicked, this, [this, i] { chooseFile(i + 1); });
        connect(ButtonClear[i], &QPushButton::clicked, this, [this, i] { clearRow(i + 1); });
        connect(ButtonView[i], &QPushButton::clicked, this, [this, i] { viewRow(i + 1); });
    }
    g->setColumnStretch(2, 1);
    lay->addLayout(g);
    lay->addStretch(1);

    addSaveCancelRow(this, lay, BitBtnSave, BitBtnCancel);
    connect(ButtonSettings, &QPushButton::clicked, this, &TFormSLDoc::settings);
    connect(ButtonCheck, &QPushButton::clicked, this, &TFormSLDoc::checkStatus);
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormSLDoc::save);
    resize(640, 420);
}

TFormSLDoc::~TFormSLDoc() = default;

void TFormSLDoc::readFolder() {
    folder_ = documentFolder(programLog_, place_.dataFolder);
    LabelPath->setText(q(folder_));
}

bool TFormSLDoc::start() {
    if (!customerReady(this, customer_)) return false;
    try {
        openTable(sldoc_, TableId::Documents, place_.dataFolder, true);
        const std::vector<DocumentRow> rows = loadDocuments(sldoc_, customer_.number);
        loaded_ = rows;
        for (int i = 0; i < kDocumentRows; ++i) {
            EditDesc[i]->setText(q(rows[i].description));
            EditFile[i]->setText(q(rows[i].file));
        }
        documents_ = documentCount(sldoc_, customer_.number);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    readFolder();
    ButtonSettings->setEnabled(hasRight(Right::Sup, programLog_, dataLog_));
    qd::ui::applyWindowColour(this, programLog_);
    qd::ui::restoreWindowPosition(this, programLog_, "SLDoc", 120, 300, false);
    // On a share the look at every file waits for the network: only on demand.
    const std::string d = place_.dataFolder;
    if (d.rfind("//", 0) != 0 && d.rfind("\\\\", 0) != 0) checkStatus();
    return true;
}

void TFormSLDoc::checkStatus() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int i = 0; i < kDocumentRows; ++i) {
        const std::string file = trim(s(EditFile[i]->text()));
        if (file.empty()) {
            ButtonView[i]->setEnabled(false);
            continue;
        }
        const bool there = documentExists(folder_, file);
        const QString style = there ? QString() : QStringLiteral("color: red;");
        EditDesc[i]->setStyleSheet(style);
        EditFile[i]->setStyleSheet(style);
        ButtonView[i]->setEnabled(there);
    }
    QApplication::restoreOverrideCursor();
}

void TFormSLDoc::chooseFile(int n) {
    if (lastFolder().isEmpty()) lastFolder() = q(folder_);
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("첨부"), lastFolder(),
        QStringLiteral("엑셀문서 (*.xls);;파워포인트문서 (*.ppt);;한글워드문서 (*.hwp);;"
                       "MS워드문서 (*.doc);;텍스트문서 (*.txt);;모든문서 (*)"));
    if (path.isEmpty()) return;
    lastFolder() = QFileInfo(path).absolutePath();
    attachFile(n, path);
}

void TFormSLDoc::attachFile(int n, const QString& path) {
    if (n < 1 || n > kDocumentRows) return;
    const std::string source = s(path);
    std::string name;
    try {
        const AttachPlan p = planAttach(sldoc_, folder_, customer_.number, customer_.name, source);
        const bool overwrite =
            attachNeedsQuestion(p) &&
            qd::ui::ask(q("같은 이름의 문서가 이미 있습니다.\r\r" + p.target +
                          "\r\r덮어쓰겠습니까? (아니오: 다른 이름으로 저장)"),
                        this);
        const Attached done = attachDocument(folder_, source, p, overwrite);
        name = done.name;
        if (p.usedByOthers)
            qd::ui::inform(q("같은 이름의 문서를 다른 고객이 쓰고 있어 다른 이름으로 저장합니다.\r\r" + name),
                           this);
        else if (done.takenMeanwhile)
            qd::ui::inform(q("같은 이름의 문서가 방금 다른 PC에서 저장되어 다른 이름으로 저장합니다.\r\r" + name),
                           this);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    EditFile[n - 1]->setText(q(name));
    if (EditDesc[n - 1]->text().trimmed().isEmpty())
        EditDesc[n - 1]->setText(q(documentDescription(QFileInfo(path).fileName().toStdString())));
    checkStatus();
    EditDesc[n - 1]->setFocus();
}

void TFormSLDoc::clearRow(int n) {
    if (n < 1 || n > kDocumentRows) return;
    EditDesc[n - 1]->clear();
    EditFile[n - 1]->clear();
    checkStatus();
}

void TFormSLDoc::viewRow(int n) {
    if (n < 1 || n > kDocumentRows) return;
    const std::string file = trim(s(EditFile[n - 1]->text()));
    if (!documentExists(folder_, file)) return checkStatus();
    const QString path = q(documentPath(folder_, file));
    const bool started = opener() ? opener()(path)
                                  : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!started) qd::ui::inform(QStringLiteral("문서를 열 수 없습니다: ") + path, this);
}

void TFormSLDoc::settings() {
    if (!ButtonSettings->isEnabled()) return;
    TFormSLDocPath w(programLog_, place_.dataFolder, this);
    if (w.exec() != QDialog::Accepted) return;
    readFolder();
    checkStatus();
}

void TFormSLDoc::save() {
    std::vector<DocumentRow> rows(kDocumentRows);
    for (int i = 0; i < kDocumentRows; ++i) {
        rows[i].description = trim(s(EditDesc[i]->text()));
        rows[i].file = trim(s(EditFile[i]->text()));
    }
    try {
        // What changed here, onto the list as another PC may have left it.
        const DocumentsSaved saved = saveDocumentChanges(sldoc_, customer_.number, loaded_, rows);
        documents_ = saved.count;
        if (!saved.notAdded.empty()) qd::ui::inform(q(documentsNotAddedText(saved.notAdded)), this);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    accept();
}

void TFormSLDoc::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) return save();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

void TFormSLDoc::done(int r) {
    qd::ui::saveWindowPosition(this, programLog_, "SLDoc");
    sldoc_.close();
    QDialog::done(r);
}

}  // namespace qd::customers::ui
