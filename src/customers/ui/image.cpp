#include "customers/ui/image.h"

#include "customers/companion.h"
#include "customers/compound_file.h"
#include "store/folders.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace qd::customers::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::function<bool(const QString&)>& editor() {
    static std::function<bool(const QString&)> f;
    return f;
}

// The bytes stored for an image: PNG.
std::string pngOf(const QImage& image) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return out.toStdString();
}

}  // namespace

void setPictureEditor(std::function<bool(const QString& path)> f) { editor() = std::move(f); }

TFormSLImage::TFormSLImage(const ExtrasPlace& place, QWidget* parent)
    : QDialog(parent), place_(resolvedPlace(place)) {
    programLog_ = programLog(place_.programFolder);
    setWindowTitle(QStringLiteral(" 그림참조"));
    setObjectName(QStringLiteral("TFormSLImage"));
    auto* lay = new QVBoxLayout(this);
    LabelName = new QLabel(this);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    LabelAddress = new QLabel(this);
    LabelAddress->setObjectName(QStringLiteral("LabelAddress"));
    lay->addWidget(LabelName);
    lay->addWidget(LabelAddress);
    ScrollPicture = new QScrollArea(this);
    ScrollPicture->setObjectName(QStringLiteral("ScrollPicture"));
    ScrollPicture->setAlignment(Qt::AlignCenter);
    OleContainer = new QLabel;
    OleContainer->setObjectName(QStringLiteral("OleContainer"));
    OleContainer->setAlignment(Qt::AlignCenter);
    OleContainer->setBackgroundRole(QPalette::Base);
    OleContainer->setAutoFillBackground(true);
    ScrollPicture->setWidget(OleContainer);
    lay->addWidget(ScrollPicture, 1);
    LabelCannotShow = new QLabel(QStringLiteral("그림을 표시할 수 없습니다"), this);
    LabelCannotShow->setObjectName(QStringLiteral("LabelCannotShow"));
    LabelCannotShow->setAlignment(Qt::AlignCenter);
    LabelCannotShow->setStyleSheet(QStringLiteral("color: red;"));
    LabelCannotShow->hide();
    lay->addWidget(LabelCannotShow);
    CheckBoxFit = new QCheckBox(QStringLiteral("화면크기에 맞춤"), this);
    CheckBoxFit->setObjectName(QStringLiteral("CheckBoxFit"));
    lay->addWidget(CheckBoxFit);
    auto* buttons = new QHBoxLayout;
    BitBtnEdit = qd::ui::namedButton(this, "BitBtnEdit", QStringLiteral("편집[F8]"));
    BitBtnEdit->setToolTip(QStringLiteral("그림 편집 프로그램으로 편집합니다."));
    BitBtnEditor = qd::ui::namedButton(this, "BitBtnEditor", QStringLiteral("편집프로그램"));
    BitBtnEditor->setToolTip(QStringLiteral("이 PC에서 그림을 편집할 프로그램을 정합니다."));
    BitBtnPaste = qd::ui::namedButton(this, "BitBtnPaste", QStringLiteral("붙여넣기"));
    BitBtnPaste->setToolTip(QStringLiteral("클립보드의 그림을 가져옵니다."));
    BitBtnFile = qd::ui::namedButton(this, "BitBtnFile", QStringLiteral("그림파일"));
    BitBtnFile->setToolTip(QStringLiteral("그림 파일을 골라 가져옵니다."));
    BitBtnPrint = qd::ui::namedButton(this, "BitBtnPrint", QStringLiteral("출력[F9]"));
    BitBtnSave = qd::ui::namedButton(this, "BitBtnSave", QStringLiteral("저장[F12]"));
    BitBtnCancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    for (auto* b : {BitBtnEdit, BitBtnEditor, BitBtnPaste, BitBtnFile, BitBtnPrint, BitBtnSave, BitBtnCancel})
        buttons->addWidget(b);
    lay->addLayout(buttons);
    connect(BitBtnEdit, &QPushButton::clicked, this, &TFormSLImage::editPicture);
    connect(BitBtnEditor, &QPushButton::clicked, this, &TFormSLImage::chooseEditor);
    connect(BitBtnPaste, &QPushButton::clicked, this, &TFormSLImage::paste);
    connect(BitBtnFile, &QPushButton::clicked, this, &TFormSLImage::chooseFile);
    connect(BitBtnPrint, &QPushButton::clicked, this, &TFormSLImage::printPicture);
    connect(BitBtnSave, &QPushButton::clicked, this, [this] {
        if (save()) accept();
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckBoxFit, &QCheckBox::toggled, this, &TFormSLImage::layoutPicture);
    resize(520, 480);
    qd::ui::restoreWindowPosition(this, programLog_, "SLImage", 220, 230, false);
}

TFormSLImage::~TFormSLImage() { dropEditCopy(); }

void TFormSLImage::setPlace(const ExtrasPlace& place) {
    place_ = resolvedPlace(place);
    programLog_ = programLog(place_.programFolder);
}

bool TFormSLImage::showCustomer(const CustomerBrief& customer) {
    dropEditCopy();
    pending_.reset();
    customer_ = customer;
    LabelName->setText(q(trim(customer.name) + " ( " + trim(customer.number) + " )"));
    LabelAddress->setText(q(trim(trim(customer.address1) + " " + trim(customer.address2))));
    qd::ui::applyWindowColour(this, programLog_);
    StoredPicture stored;
    try {
        ensureFolder(place_.dataFolder, "IMAGE");
    } catch (const std::exception&) {
        // Shown without a picture; saving says what went wrong.
    }
    try {
        stored = readCustomerPicture(place_.dataFolder, customer.number);
        CheckBoxFit->setChecked(pictureStat(place_.dataFolder, customer.number) == 'S');
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    QImage image;
    const bool shown = stored.state == StoredPicture::State::Picture &&
                       image.loadFromData(QByteArray::fromStdString(stored.bytes));
    showImage(image);
    LabelCannotShow->setText(stored.why.empty() ? QStringLiteral("그림을 표시할 수 없습니다") : q(stored.why));
    LabelCannotShow->setVisible(stored.state != StoredPicture::State::None && !shown);
    return true;
}

void TFormSLImage::showImage(const QImage& image) {
    image_ = image;
    OleContainer->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    LabelCannotShow->hide();
    layoutPicture();
}

void TFormSLImage::layoutPicture() {
    const bool fit = CheckBoxFit->isChecked();
    ScrollPicture->setWidgetResizable(fit);
    if (image_.isNull()) {
        OleContainer->setPixmap(QPixmap());
        OleContainer->resize(ScrollPicture->viewport()->size());
        return;
    }
    if (fit) {
        OleContainer->setPixmap(QPixmap::fromImage(image_.scaled(
            ScrollPicture->viewport()->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    } else {
        OleContainer->setPixmap(QPixmap::fromImage(image_));
        OleContainer->resize(image_.size());
    }
}

void TFormSLImage::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (CheckBoxFit->isChecked()) layoutPicture();
}

bool TFormSLImage::takePicture(const QByteArray& bytes) {
    QImage image;
    if (!image.loadFromData(bytes)) return false;
    const ImageKind kind = imageKindOf(std::string_view(bytes.constData(), bytes.size()));
    pending_ = kind == ImageKind::Png || kind == ImageKind::Jpeg ? bytes.toStdString() : pngOf(image);
    showImage(image);
    return true;
}

bool TFormSLImage::takeImage(const QImage& image) {
    if (image.isNull()) return false;
    pending_ = pngOf(image);
    showImage(image);
    return true;
}

void TFormSLImage::paste() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    if (m && m->hasImage() && takeImage(qvariant_cast<QImage>(m->imageData()))) return;
    if (m && m->hasUrls() && !m->urls().isEmpty() && m->urls().first().isLocalFile()) {
        QFile f(m->urls().first().toLocalFile());
        if (f.open(QIODevice::ReadOnly) && takePicture(f.readAll())) return;
    }
    qd::ui::inform(QStringLiteral("클립보드에 그림이 없습니다."), this);
}

void TFormSLImage::chooseFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("그림파일"), QString(),
        QStringLiteral("그림 (*.png *.jpg *.jpeg *.bmp *.gif);;모든 파일 (*)"));
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !takePicture(f.readAll()))
        qd::ui::inform(QStringLiteral("그림을 표시할 수 없습니다") + "\r\r" + path, this);
}

QString TFormSLImage::editCopy() const { return editCopy_; }

void TFormSLImage::editPicture() {
    if (editCopy_.isEmpty()) {
        // The copies live in a folder of this program's own, made with a
        // name nobody can foresee, readable by this user only, and removed
        // when the program ends: nobody else can plant or read a copy.
        static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("quickdesk-pictures-XXXXXX")));
        if (!folder.isValid()) {
            qd::ui::inform(QStringLiteral("편집할 그림을 만들 수 없습니다: ") + folder.errorString(), this);
            return;
        }
        static int copies = 0;
        const QString name = folder.filePath(
            QStringLiteral("picture-%1-%2.png").arg(q(trim(customer_.number))).arg(++copies));
        QImage start = image_.isNull() ? QImage(640, 480, QImage::Format_RGB32) : image_;
        if (image_.isNull()) start.fill(Qt::white);
        if (!start.save(name, "PNG")) {
            qd::ui::inform(QStringLiteral("편집할 그림을 만들 수 없습니다: ") + name, this);
            return;
        }
        editCopy_ = name;
        watcher_ = std::make_unique<QFileSystemWatcher>();
        watcher_->addPath(editCopy_);
        connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, [this] {
            // An editor may write a new file and rename it over the old one:
            // look a moment later and watch the new file.
            QTimer::singleShot(200, this, &TFormSLImage::takeBackEdit);
        });
    }
    // The program set for this PC, with the file as its one argument (no
    // shell); else the desktop's default program for PNG files, which is
    // often only a viewer.
    const std::string program = pictureEditorProgram(programLog_);
    if (!program.empty()) {
        if (!QProcess::startDetached(q(program), {editCopy_}))
            qd::ui::inform(q("그림 편집 프로그램을 시작할 수 없습니다: " + program +
                             "\r\r'편집프로그램'에서 이 PC에 있는 프로그램을 정하십시오."),
                           this);
        return;
    }
    const bool started = editor() ? editor()(editCopy_)
                                  : QDesktopServices::openUrl(QUrl::fromLocalFile(editCopy_));
    if (!started)
        qd::ui::inform(QStringLiteral("그림을 열 프로그램이 없습니다.\r\r"
                                      "'편집프로그램'에서 그림을 편집할 프로그램을 정하십시오."),
                       this);
}

void TFormSLImage::chooseEditor() {
    bool ok = false;
    const QString program = QInputDialog::getText(
        this, QStringLiteral(" 그림 편집 프로그램"),
        QStringLiteral("그림을 편집할 프로그램 (이름 또는 경로, 비워 두면 기본 프로그램):"),
        QLineEdit::Normal, q(pictureEditorProgram(programLog_)), &ok);
    if (!ok) return;
    try {
        setPictureEditorProgram(programLog_, program.trimmed().toStdString());
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

void TFormSLImage::takeBackEdit() {
    if (editCopy_.isEmpty() || !watcher_) return;
    if (!watcher_->files().contains(editCopy_) && QFile::exists(editCopy_)) watcher_->addPath(editCopy_);
    QFile f(editCopy_);
    if (!f.open(QIODevice::ReadOnly)) return;
    takePicture(f.readAll());  // a half-written file is taken at the next change
}

void TFormSLImage::dropEditCopy() {
    watcher_.reset();
    if (!editCopy_.isEmpty()) QFile::remove(editCopy_);
    editCopy_.clear();
}

bool TFormSLImage::save() {
    // Only a picture the operator brought is written; the file shown (an
    // older object, or none) is never written back.
    try {
        if (pending_) saveCustomerPicture(place_.dataFolder, customer_.number, *pending_);
        setPictureStat(place_.dataFolder, customer_.number, CheckBoxFit->isChecked() ? 'S' : 'C');
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    pending_.reset();
    qd::ui::saveWindowPosition(this, programLog_, "SLImage");
    return true;
}

void TFormSLImage::printPicture() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QPixmap shot = grab();
    QPainter p(&printer);
    const QRect page = p.viewport();
    const QSize size = shot.size().scaled(page.size(), Qt::KeepAspectRatio);
    p.setViewport(page.x(), page.y(), size.width(), size.height());
    p.setWindow(shot.rect());
    p.drawPixmap(0, 0, shot);
}

void TFormSLImage::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) return paste();
    switch (event->key()) {
    case Qt::Key_F8: return editPicture();
    case Qt::Key_F9: return printPicture();
    case Qt::Key_F12:
        if (save()) accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: return;
    default: break;
    }
    QDialog::keyPressEvent(event);
}

void TFormSLImage::done(int r) {
    if (r != QDialog::Accepted) pending_.reset();
    dropEditCopy();
    QDialog::done(r);
}

}  // namespace qd::customers::ui
