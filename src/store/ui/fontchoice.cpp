#include "store/ui/fontchoice.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qd::ui {

namespace {
constexpr int kSizes[] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
}

TFormSLFont::TFormSLFont(const QString& fontName, int fontSize, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral(" 폰트(Font)지정"));
    setModal(true);

    listBoxFont = new QListWidget(this);
    listBoxFont->setObjectName("listBoxFont");
    listBoxFont->addItems(QFontDatabase::families());
    listBoxSize = new QListWidget(this);
    listBoxSize->setObjectName("listBoxSize");
    listBoxSize->setFixedWidth(60);
    for (int s : kSizes) listBoxSize->addItem(QString::number(s));

    labelSample = new QLabel(QStringLiteral("현재 지정된 글씨체와 크기입니다"), this);
    labelSample->setObjectName("labelSample");
    labelSample->setAlignment(Qt::AlignCenter);
    labelSample->setMinimumHeight(60);
    labelSample->setFrameShape(QFrame::StyledPanel);

    bitBtnOK = new QPushButton(QStringLiteral("확인[F12]"), this);
    bitBtnOK->setObjectName("bitBtnOK");
    bitBtnCancel = new QPushButton(QStringLiteral("취소[Esc]"), this);
    bitBtnCancel->setObjectName("bitBtnCancel");
    bitBtnOK->setDefault(true);

    auto* lists = new QHBoxLayout;
    auto* fontBox = new QVBoxLayout;
    fontBox->addWidget(new QLabel(QStringLiteral("글씨체"), this));
    fontBox->addWidget(listBoxFont);
    auto* sizeBox = new QVBoxLayout;
    sizeBox->addWidget(new QLabel(QStringLiteral("크기"), this));
    sizeBox->addWidget(listBoxSize);
    lists->addLayout(fontBox, 1);
    lists->addLayout(sizeBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bitBtnOK);
    buttons->addWidget(bitBtnCancel);

    auto* main = new QVBoxLayout(this);
    main->addLayout(lists, 1);
    main->addWidget(labelSample);
    main->addLayout(buttons);
    resize(420, 360);

    // Select what the caller has; a font we do not have selects nothing.
    const auto found = listBoxFont->findItems(fontName, Qt::MatchFixedString);
    if (!found.isEmpty()) listBoxFont->setCurrentItem(found.front());
    int sizeRow = 1;  // 9
    for (int i = 0; i < int(std::size(kSizes)); ++i)
        if (kSizes[i] == fontSize) sizeRow = i;
    listBoxSize->setCurrentRow(sizeRow);
    if (listBoxFont->currentItem()) listBoxFont->scrollToItem(listBoxFont->currentItem());
    initialName_ = fontName;

    connect(listBoxFont, &QListWidget::currentRowChanged, this, [this] { showSample(); });
    connect(listBoxSize, &QListWidget::currentRowChanged, this, [this] { showSample(); });
    connect(bitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(f12, &QShortcut::activated, this, &QDialog::accept);
    showSample();
}

QString TFormSLFont::fontName() const {
    return listBoxFont->currentItem() ? listBoxFont->currentItem()->text() : initialName_;
}

int TFormSLFont::fontSize() const {
    const int row = listBoxSize->currentRow();
    return row >= 0 ? kSizes[row] : 9;
}

void TFormSLFont::showSample() {
    QFont f = labelSample->font();
    f.setFamily(fontName());
    f.setPointSize(fontSize());
    labelSample->setFont(f);
}

}  // namespace qd::ui
