#include "shell/ui/datafolder.h"

#include "shell/startup.h"
#include "store/folders.h"
#include "store/ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qd::shell::ui {

TFormSLDataFolder::TFormSLDataFolder(std::string programFolder, QWidget* parent)
    : QDialog(parent), programFolder_(std::move(programFolder)) {
    setObjectName("TFormSLDataFolder");
    setWindowTitle(QStringLiteral(" 자료 폴더 설정"));

    LabelInfo = new QLabel(
        QStringLiteral("이 PC에는 아직 자료 폴더가 없습니다.\n"
                       "사무실의 자료(고객, 접수, 배달자, 요금표)가 들어 있는 폴더를 고르거나,\n"
                       "처음 시작하는 사무실이면 새 자료 폴더를 만드십시오.\n"
                       "여러 PC가 함께 쓰려면 모든 PC에서 같은 공유 폴더를 고릅니다."),
        this);
    LabelInfo->setObjectName("LabelInfo");

    EditFolder = new QLineEdit(this);
    EditFolder->setObjectName("EditFolder");
    EditFolder->setText(QDir::homePath() + QStringLiteral("/quickdesk-data"));
    BitBtnBrowse = new QPushButton(QStringLiteral("찾아보기..."), this);
    BitBtnBrowse->setObjectName("BitBtnBrowse");
    BitBtnBrowse->setAutoDefault(false);
    connect(BitBtnBrowse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, windowTitle(), EditFolder->text());
        if (!dir.isEmpty()) EditFolder->setText(dir);
    });

    RadioUse = new QRadioButton(QStringLiteral("있는 자료 폴더 사용"), this);
    RadioUse->setObjectName("RadioUse");
    RadioMake = new QRadioButton(QStringLiteral("새 자료 폴더 만들기"), this);
    RadioMake->setObjectName("RadioMake");
    RadioMake->setChecked(true);

    BitBtnOK = new QPushButton(QStringLiteral("확인[F12]"), this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("취소[Esc]"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtnCancel->setAutoDefault(false);
    connect(BitBtnOK, &QPushButton::clicked, this, [this] {
        if (apply()) accept();
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(Qt::Key_F12, this, [this] {
        if (apply()) accept();
    });

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("자료 폴더"), this));
    folderRow->addWidget(EditFolder, 1);
    folderRow->addWidget(BitBtnBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelInfo);
    layout->addLayout(folderRow);
    layout->addWidget(RadioUse);
    layout->addWidget(RadioMake);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(560, 240);
}

bool TFormSLDataFolder::apply() {
    const std::string dir = EditFolder->text().trimmed().toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DataPlaceResult r = RadioUse->isChecked() ? useDataFolder(programFolder_, dir)
                                                    : makeDataFolder(programFolder_, dir);
    QApplication::restoreOverrideCursor();
    if (r.outcome != DataPlaceOutcome::Done) {
        qd::ui::inform(QString::fromStdString(dataPlaceText(r)), this);
        EditFolder->setFocus();
        return false;
    }
    chosen_ = r.folder;
    return true;
}

bool offerDataFolder(const std::string& programFolder, QWidget* parent) {
    if (MainTables::dataFolderHasTables(dataFolderOf(programFolder))) return true;
    TFormSLDataFolder w(programFolder, parent);
    return w.exec() == QDialog::Accepted;
}

}  // namespace qd::shell::ui
