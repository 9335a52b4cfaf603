#include "cid/ui/callerbig.h"
#include "cid/call_commands.h"

#include "store/dates.h"
#include "store/folders.h"
#include "store/text.h"
#include "store/ui/fontchoice.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace qd::cid::ui {
namespace {

constexpr int kRightWidth = 521;
constexpr int kPictureHeight = 465;
constexpr int kClockHeight = 76;

QString shown(const std::string& text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A host operation; its failure is told to the operator.
template <class Run>
void runHost(QWidget* parent, Run run) {
    try {
        run();
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()), parent);
    }
}

}  // namespace

TFormSLCallerBig::TFormSLCallerBig(std::string dataFolder, std::string programLog,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      dataFolder_(std::move(dataFolder)),
      programLog_(std::move(programLog)) {
    setObjectName(QStringLiteral("FormSLCallerBig"));
    setWindowTitle(QString::fromUtf8(kPopUpCaption));

    PanelTime = new QLabel(this);
    PanelTime->setObjectName(QStringLiteral("PanelTime"));
    PanelTime->setAlignment(Qt::AlignCenter);
    PanelTime->setFrameShape(QFrame::Panel);
    PanelTime->setFrameShadow(QFrame::Raised);
    PanelTime->setContextMenuPolicy(Qt::CustomContextMenu);

    MemoCID = new QPlainTextEdit(this);
    MemoCID->setObjectName(QStringLiteral("MemoCID"));
    MemoCID->setReadOnly(true);
    MemoCID->setContextMenuPolicy(Qt::CustomContextMenu);
    MemoCID->installEventFilter(this);
    {
        QPalette p = MemoCID->palette();
        p.setColor(QPalette::Text, QColor(0, 0, 160));
        MemoCID->setPalette(p);
    }

    PanelRight = new QWidget(this);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    MemoCall = new QPlainTextEdit(PanelRight);
    MemoCall->setObjectName(QStringLiteral("MemoCall"));
    MemoCall->installEventFilter(this);
    SpeedButtonMemoSave = new QPushButton(QStringLiteral("메모저장[F11]"), PanelRight);
    SpeedButtonMemoSave->setObjectName(QStringLiteral("SpeedButtonMemoSave"));
    SpeedButtonMemoExit = new QPushButton(QStringLiteral("메모취소"), PanelRight);
    SpeedButtonMemoExit->setObjectName(QStringLiteral("SpeedButtonMemoExit"));

    PanelPicture = new QWidget(PanelRight);
    PanelPicture->setObjectName(QStringLiteral("PanelPicture"));
    OleContainer = new QLabel(PanelPicture);
    OleContainer->setObjectName(QStringLiteral("OleContainer"));
    OleContainer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    OleContainer->setMinimumSize(1, 1);
    OleContainer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    CheckBoxMode = new QCheckBox(QStringLiteral("화면크기에 맞춤"), PanelPicture);
    CheckBoxMode->setObjectName(QStringLiteral("CheckBoxMode"));
    SpeedButtonPicEdit = new QPushButton(QStringLiteral("그림편집[F9]"), PanelPicture);
    SpeedButtonPicEdit->setObjectName(QStringLiteral("SpeedButtonPicEdit"));
    SpeedButtonPicSave = new QPushButton(QStringLiteral("그림저장[F10]"), PanelPicture);
    SpeedButtonPicSave->setObjectName(QStringLiteral("SpeedButtonPicSave"));
    SpeedButtonPicExit = new QPushButton(QStringLiteral("저장취소"), PanelPicture);
    SpeedButtonPicExit->setObjectName(QStringLiteral("SpeedButtonPicExit"));
    SpeedButtonPrint = new QPushButton(QStringLiteral("출력[F7]"), this);
    SpeedButtonPrint->setObjectName(QStringLiteral("SpeedButtonPrint"));

    CheckBox_INF = new QCheckBox(QStringLiteral("고객정보"), this);
    CheckBox_INF->setObjectName(QStringLiteral("CheckBox_INF"));
    CheckBox_ADR = new QCheckBox(QStringLiteral("고객주소"), this);
    CheckBox_ADR->setObjectName(QStringLiteral("CheckBox_ADR"));
    CheckBox_TIM = new QCheckBox(QStringLiteral("현재시간"), this);
    CheckBox_TIM->setObjectName(QStringLiteral("CheckBox_TIM"));
    CheckBox_PIC = new QCheckBox(QStringLiteral("그림보여주기"), this);
    CheckBox_PIC->setObjectName(QStringLiteral("CheckBox_PIC"));
    CheckBox_RGH = new QCheckBox(QStringLiteral("우측화면감추기"), this);
    CheckBox_RGH->setObjectName(QStringLiteral("CheckBox_RGH"));
    SpeedButtonInf = new QPushButton(QStringLiteral("고객정보[F3]"), this);
    SpeedButtonInf->setObjectName(QStringLiteral("SpeedButtonInf"));
    BitBtnClose = new QPushButton(QStringLiteral("닫기[Esc]"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));

    // Layout: the clock on top; the caller text beside the right half (memo
    // over picture); the options and buttons at the bottom.
    auto* memoButtons = new QHBoxLayout;
    memoButtons->addWidget(SpeedButtonMemoSave);
    memoButtons->addWidget(SpeedButtonMemoExit);
    memoButtons->addStretch(1);
    auto* picButtons = new QHBoxLayout;
    picButtons->addWidget(CheckBoxMode);
    picButtons->addStretch(1);
    picButtons->addWidget(SpeedButtonPicEdit);
    picButtons->addWidget(SpeedButtonPicSave);
    picButtons->addWidget(SpeedButtonPicExit);
    auto* pictureBox = new QVBoxLayout(PanelPicture);
    pictureBox->setContentsMargins(0, 0, 0, 0);
    pictureBox->addWidget(OleContainer, 1);
    pictureBox->addLayout(picButtons);
    auto* rightBox = new QVBoxLayout(PanelRight);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->addWidget(MemoCall, 1);
    rightBox->addLayout(memoButtons);
    rightBox->addWidget(PanelPicture);
    auto* middle = new QHBoxLayout;
    middle->addWidget(MemoCID, 1);
    middle->addWidget(PanelRight);
    auto* bottom = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(CheckBox_INF), static_cast<QWidget*>(CheckBox_ADR),
                       static_cast<QWidget*>(CheckBox_TIM), static_cast<QWidget*>(CheckBox_PIC),
                       static_cast<QWidget*>(CheckBox_RGH)})
        bottom->addWidget(w);
    bottom->addStretch(1);
    bottom->addWidget(SpeedButtonPrint);
    bottom->addWidget(SpeedButtonInf);
    bottom->addWidget(BitBtnClose);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->addWidget(PanelTime);
    root->addLayout(middle, 1);
    root->addLayout(bottom);
    PanelRight->setFixedWidth(kRightWidth);
    PanelPicture->setFixedHeight(kPictureHeight);
    resize(800, 600);

    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &TFormSLCallerBig::tick);

    connect(SpeedButtonInf, &QPushButton::clicked, this, &TFormSLCallerBig::runAction);
    connect(BitBtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(SpeedButtonMemoSave, &QPushButton::clicked, this, &TFormSLCallerBig::saveMemo);
    connect(SpeedButtonMemoExit, &QPushButton::clicked, this, &TFormSLCallerBig::cancelMemo);
    connect(SpeedButtonPicEdit, &QPushButton::clicked, this, &TFormSLCallerBig::editPicture);
    connect(SpeedButtonPicSave, &QPushButton::clicked, this, &TFormSLCallerBig::savePicture);
    connect(SpeedButtonPicExit, &QPushButton::clicked, this, &TFormSLCallerBig::cancelPicture);
    connect(SpeedButtonPrint, &QPushButton::clicked, this, &TFormSLCallerBig::printImage);
    connect(CheckBox_INF, &QCheckBox::clicked, this, [this] { composeText(); });
    connect(CheckBox_ADR, &QCheckBox::clicked, this, [this] { composeText(); });
    connect(CheckBox_TIM, &QCheckBox::clicked, this, [this] { applySettings(); });
    connect(CheckBox_PIC, &QCheckBox::clicked, this, [this] { layoutPicture(); });
    connect(CheckBox_RGH, &QCheckBox::clicked, this, [this] { layoutPicture(); });
    connect(CheckBoxMode, &QCheckBox::toggled, this,
            [this](bool on) { OleContainer->setScaledContents(on); });
    connect(PanelTime, &QWidget::customContextMenuRequested, this,
            [this] { chooseFont(PanelTime, true); });
    connect(MemoCID, &QWidget::customContextMenuRequested, this,
            [this] { chooseFont(MemoCID, false); });

    auto key = [this](QKeySequence seq, QPushButton* button) {
        auto* s = new QShortcut(seq, this);
        connect(s, &QShortcut::activated, button, [button] {
            if (button->isEnabled() && button->isVisibleTo(button->window())) button->click();
        });
    };
    key(QKeySequence(Qt::Key_F3), SpeedButtonInf);
    key(QKeySequence(Qt::Key_F11), SpeedButtonMemoSave);
    key(QKeySequence(Qt::Key_F9), SpeedButtonPicEdit);
    key(QKeySequence(Qt::Key_F7), SpeedButtonPrint);
    key(QKeySequence(Qt::Key_F10), SpeedButtonPicSave);
    key(QKeySequence(Qt::Key_Escape), BitBtnClose);

    settings_ = PopUpSettings{};
    MemoCall->setEnabled(false);
    SpeedButtonMemoSave->setEnabled(false);
    SpeedButtonMemoExit->setEnabled(false);
    SpeedButtonPicEdit->setEnabled(false);
    SpeedButtonPicSave->setEnabled(false);
    SpeedButtonPicExit->setEnabled(false);
    SpeedButtonPrint->setEnabled(false);
    PanelTime->setText(clockText());
}

TFormSLCallerBig::~TFormSLCallerBig() = default;

void TFormSLCallerBig::setFolders(std::string dataFolder, std::string programLog) {
    dataFolder_ = std::move(dataFolder);
    programLog_ = std::move(programLog);
}

QString TFormSLCallerBig::clockText() {
    const DateTime t = now();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d   %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return QString::fromLatin1(buf);
}

void TFormSLCallerBig::setCall(const PopUpCall& call, const CallerHost& host) {
    call_ = call;
    orderOpen_ = host.OnOrderOpen;
    orderNew_ = call.preferNewB && host.OnOrderNewB ? host.OnOrderNewB : host.OnOrderNew;
    memoLoad_ = host.OnMemoLoad;
    memoSave_ = host.OnMemoSave;
}

void TFormSLCallerBig::showCall(const PopUpCall& call, const CallerHost& host) {
    setCall(call, host);
    show();
    raise();
    activateWindow();
    fill(call.number, call.summary);
    // The caller text has the focus: Enter or Esc closes, and the memo is
    // not taken for an edit just because the window came up.
    MemoCID->setFocus();
}

void TFormSLCallerBig::fill(const std::string& numberText, const std::string& summary) {
    numberText_ = numberText;
    summary_ = summary;
    name_ = popUpName(summary);
    details_ = popUpDetails(summary);
    headline_ = popUpHeadline(numberText, name_);
    editingMemo_ = false;
    composeText();  // loads the memo too
    editingPicture_ = false;
    layoutPicture();

    const bool registered = !trim(call_.custNo).empty();
    if (registered) {
        SpeedButtonInf->setText(QStringLiteral("고객정보[F3]"));
        SpeedButtonInf->setEnabled(static_cast<bool>(orderOpen_));
    } else {
        SpeedButtonInf->setText(QStringLiteral("신규고객[F3]"));
        SpeedButtonInf->setEnabled(static_cast<bool>(orderNew_));
    }
    SpeedButtonPrint->setEnabled(static_cast<bool>(OnPrintImage));
}

void TFormSLCallerBig::runAction() {
    if (!SpeedButtonInf->isEnabled()) return;
    if (!trim(call_.custNo).empty()) {
        if (orderOpen_)
            runHost(this, [&] {
                orderOpen_("", "", padLeft(trim(call_.custNo), 10), call_.mode, call_.line,
                           call_.serial);
            });
    } else if (orderNew_) {
        runHost(this, [&] { orderNew_(call_.display, call_.line, call_.serial); });
    }
}

void TFormSLCallerBig::composeText() {
    MemoCID->setPlainText(shown(popUpCallerText(headline_, details_, call_.address,
                                                CheckBox_INF->isChecked(),
                                                CheckBox_ADR->isChecked())));
    // A memo being typed is not thrown away by a change of the options.
    if (!editingMemo_) loadMemo();
}

void TFormSLCallerBig::loadMemo() {
    const bool known = !trim(call_.custNo).empty();
    filling_ = true;
    QString text;
    memoLoaded_.clear();
    if (known && memoLoad_)
        runHost(this, [&] {
            memoLoaded_ = memoLoad_(trim(call_.custNo), call_.mode);
            text = shown(memoLoaded_);
        });
    MemoCall->setPlainText(text);
    filling_ = false;
    // Without a customer number there is no memo to keep.
    MemoCall->setEnabled(known && static_cast<bool>(memoSave_));
    endMemoEdit();
}

void TFormSLCallerBig::setMemoColour(bool editing) {
    QPalette p = MemoCall->palette();
    p.setColor(QPalette::Base, editing || !windowColour_.isValid() ? QColor(Qt::white)
                                                                   : windowColour_);
    MemoCall->setPalette(p);
}

void TFormSLCallerBig::startMemoEdit() {
    editingMemo_ = true;
    setMemoColour(true);
    SpeedButtonMemoSave->setEnabled(true);
    SpeedButtonMemoExit->setEnabled(true);
}

void TFormSLCallerBig::endMemoEdit() {
    editingMemo_ = false;
    setMemoColour(false);
    SpeedButtonMemoSave->setEnabled(false);
    SpeedButtonMemoExit->setEnabled(false);
}

void TFormSLCallerBig::saveMemo() {
    if (!editingMemo_ || !memoSave_ || trim(call_.custNo).empty()) return;
    const std::string padded = padLeft(trim(call_.custNo), 10);
    const QString text = MemoCall->toPlainText();
    bool saved = false;
    runHost(this, [&] {
        MemoSave r = memoSave_(padded, call_.mode, memoLoaded_, text.toStdString());
        // Another PC saved this memo since it was loaded: written over only
        // when the operator says so.
        if (!r.saved && qd::ui::ask(QString::fromStdString(memoChangedQuestion(r.present)), this))
            r = memoSave_(padded, call_.mode, r.present, text.toStdString());
        saved = r.saved;
    });
    if (!saved) return;  // still editing: nothing typed is lost
    memoLoaded_ = text.toStdString();
    endMemoEdit();
    emit memoSaved(QString::fromStdString(padded), QString::fromStdString(call_.mode), text);
}

void TFormSLCallerBig::cancelMemo() {
    endMemoEdit();
    loadMemo();
}

void TFormSLCallerBig::layoutPicture() {
    const bool right = !CheckBox_RGH->isChecked();
    PanelRight->setVisible(right);
    PanelPicture->setVisible(right && CheckBox_PIC->isChecked());
    const bool known = !pictureNumber(call_.custNo).empty();
    picture_ = {};
    if (right && CheckBox_PIC->isChecked()) showPicture();
    else OleContainer->hide();
    SpeedButtonPicEdit->setEnabled(known && PanelPicture->isVisibleTo(this));
    SpeedButtonPicSave->setEnabled(false);
    SpeedButtonPicExit->setEnabled(false);
    editingPicture_ = false;
}

void TFormSLCallerBig::showPicture() {
    OleContainer->clear();
    OleContainer->hide();
    if (pictureNumber(call_.custNo).empty()) return;
    try {
        ensureFolder(dataFolder_, "IMAGE");
    } catch (const std::exception&) {
    }
    picture_ = popUpPicture(dataFolder_, call_.custNo, call_.mode);
    if (!picture_.exists) return;
    QPixmap pm;
    if (!pm.load(QString::fromStdString(picture_.path))) return;
    const bool stretched = pictureStretched(dataFolder_, picture_.key);
    OleContainer->setPixmap(pm);
    OleContainer->setScaledContents(stretched);
    CheckBoxMode->setChecked(stretched);
    OleContainer->show();
}

void TFormSLCallerBig::editPicture() {
    if (picture_.path.empty() && !pictureNumber(call_.custNo).empty())
        picture_ = popUpPicture(dataFolder_, call_.custNo, call_.mode);
    if (picture_.path.empty()) return;
    if (fileExists(picture_.path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(picture_.path)));
    editingPicture_ = true;
    SpeedButtonPicSave->setEnabled(true);
    SpeedButtonPicExit->setEnabled(true);
}

void TFormSLCallerBig::savePicture() {
    // The picture's own program wrote the file; show what it holds now.
    editingPicture_ = false;
    SpeedButtonPicSave->setEnabled(false);
    SpeedButtonPicExit->setEnabled(false);
    showPicture();
}

void TFormSLCallerBig::cancelPicture() { layoutPicture(); }

void TFormSLCallerBig::printImage() {
    if (!OnPrintImage) return;
    setMemoColour(true);
    const QImage image = grab().toImage();
    setMemoColour(editingMemo_);
    runHost(this, [&] { OnPrintImage(image); });
}

void TFormSLCallerBig::tick() { PanelTime->setText(clockText()); }

void TFormSLCallerBig::applySettings() {
    const bool clock = CheckBox_TIM->isChecked();
    PanelTime->setVisible(clock);
    PanelTime->setFixedHeight(clock ? kClockHeight : 0);
    if (clock && isVisible()) {
        tick();
        clock_->start();
    } else {
        clock_->stop();
    }
}

namespace {
// What border and title bar add to the window (nothing before it has a frame).
WindowFrame frameOf(const QWidget* w) {
    return {w->frameGeometry().width() - w->width(), w->frameGeometry().height() - w->height()};
}
}  // namespace

WindowFrame TFormSLCallerBig::frame() const {
    return measureFrame ? measureFrame() : frameOf(this);
}

bool TFormSLCallerBig::event(QEvent* event) {
    const bool done = QWidget::event(event);
    // The window manager tells the frame some time after the show.
    const auto t = event->type();
    if (isVisible() && (t == QEvent::Move || t == QEvent::Resize || t == QEvent::WindowActivate)) {
        if (const auto r = placer_.frameMeasured(frame())) {
            resize(r->width, r->height);
            move(r->left, r->top);
        }
    }
    return done;
}

void TFormSLCallerBig::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    windowColour_ = programLog_.empty() ? QColor() : qd::ui::windowColourOf(programLog_);
    if (windowColour_.isValid()) qd::ui::paintWindowColour(this, windowColour_);
    PanelTime->setText(clockText());

    settings_ = readPopUpSettings(dataFolder_);
    CheckBox_INF->setChecked(settings_.INF);
    CheckBox_ADR->setChecked(settings_.ADR);
    CheckBox_TIM->setChecked(settings_.TIM);
    CheckBox_PIC->setChecked(settings_.PIC);
    PanelTime->setFont(QFont(QString::fromStdString(settings_.FNameTop), settings_.FSizeTop));
    MemoCID->setFont(QFont(QString::fromStdString(settings_.FNameCenter), settings_.FSizeCenter));

    // The stored place is the whole window, border and title; it stays on a screen.
    std::vector<ScreenArea> screens;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->availableGeometry();
        screens.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    const PopUpRect r = placer_.show(settings_, std::move(screens), frame());
    resize(r.width, r.height);
    move(r.left, r.top);

    setMemoColour(editingMemo_);
    applySettings();
}

void TFormSLCallerBig::storeSettings() {
    settings_.INF = CheckBox_INF->isChecked();
    settings_.ADR = CheckBox_ADR->isChecked();
    settings_.TIM = CheckBox_TIM->isChecked();
    settings_.PIC = CheckBox_PIC->isChecked();
    settings_.FNameTop = PanelTime->font().family().toStdString();
    settings_.FSizeTop = PanelTime->font().pointSize();
    settings_.FNameCenter = MemoCID->font().family().toStdString();
    settings_.FSizeCenter = MemoCID->font().pointSize();
    placer_.close(settings_, {pos().y(), pos().x(), height(), width()}, frame());
    try {
        savePopUpSettings(dataFolder_, settings_);
    } catch (const std::exception&) {
        // The pop-up still closes; its place is simply not kept.
    }
}

void TFormSLCallerBig::closeEvent(QCloseEvent* event) {
    clock_->stop();
    if (isVisible()) storeSettings();
    event->accept();
}

void TFormSLCallerBig::chooseFont(QWidget* target, bool clock) {
    qd::ui::TFormSLFont dialog(target->font().family(), target->font().pointSize(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    QFont f = target->font();
    f.setFamily(dialog.fontName());
    f.setPointSize(dialog.fontSize());
    target->setFont(f);
    if (clock) {
        settings_.FNameTop = dialog.fontName().toStdString();
        settings_.FSizeTop = dialog.fontSize();
    } else {
        settings_.FNameCenter = dialog.fontName().toStdString();
        settings_.FSizeCenter = dialog.fontSize();
    }
}

bool TFormSLCallerBig::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MemoCID && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    if (watched == MemoCall && !filling_) {
        const bool known = !trim(call_.custNo).empty();
        if (event->type() == QEvent::FocusIn && known && memoSave_ && !editingMemo_) {
            startMemoEdit();
            // A new line for what the operator is about to write.
            QTextCursor c(MemoCall->document());
            if (call_.memoOnNewLine) {
                if (!trim(MemoCall->document()->firstBlock().text().toStdString()).empty()) {
                    c.movePosition(QTextCursor::Start);
                    c.insertText(QStringLiteral("\n"));
                }
                c.movePosition(QTextCursor::Start);
            } else {
                c.movePosition(QTextCursor::End);
                c.insertText(QStringLiteral("\n"));
                c.movePosition(QTextCursor::End);
            }
            MemoCall->setTextCursor(c);
        } else if (event->type() == QEvent::KeyPress && known && memoSave_ && !editingMemo_) {
            startMemoEdit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qd::cid::ui
