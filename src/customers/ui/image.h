// " 그림참조" (TFormSLImage): the customer's picture, stretched to the
// window or at its natural size. A new picture comes from the clipboard, a
// file, or the desktop's image editor working on a temporary copy; only a
// picture the operator brought in this way is ever saved, and an older file
// that cannot be shown is left as it is.
#pragma once

#include "customers/picture_store.h"
#include "customers/ui/extras.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QScrollArea;

namespace qd::customers::ui {

// How the temporary copy is opened when this PC has no picture editor set:
// the desktop's program for PNG files unless a test sets another. Returns
// whether it could be started.
void setPictureEditor(std::function<bool(const QString& path)> editor);

class TFormSLImage : public QDialog {
    Q_OBJECT
public:
    explicit TFormSLImage(const ExtrasPlace& place, QWidget* parent = nullptr);
    ~TFormSLImage() override;

    // The folders to work in (the shared window takes its caller's each time).
    void setPlace(const ExtrasPlace& place);

    // Shows the customer's picture. False when the customer number cannot
    // name a file (the operator was told).
    bool showCustomer(const CustomerBrief& customer);

    // A new picture: false (and nothing changed) when the bytes are no picture.
    bool takePicture(const QByteArray& bytes);
    bool takeImage(const QImage& image);
    void paste();
    void chooseFile();
    // "편집[F8]": the temporary copy in this PC's picture editor (the program
    // set with "편집프로그램") or else the desktop's default program.
    void editPicture();
    // "편집프로그램": asks for the program this PC edits pictures with.
    void chooseEditor();
    // Saves what the operator brought and the size mode; false when the
    // picture could not be written (the operator was told).
    bool save();
    void printPicture();

    bool hasNewPicture() const { return pending_.has_value(); }
    // The temporary copy the editor works on (empty before 편집).
    QString editCopy() const;
    const CustomerBrief& customer() const { return customer_; }

    QLabel *LabelName, *LabelAddress, *OleContainer, *LabelCannotShow;
    QScrollArea* ScrollPicture;
    QCheckBox* CheckBoxFit;
    QPushButton *BitBtnEdit, *BitBtnEditor, *BitBtnPaste, *BitBtnFile, *BitBtnPrint, *BitBtnSave, *BitBtnCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int r) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showImage(const QImage& image);
    void layoutPicture();
    void takeBackEdit();
    void dropEditCopy();

    ExtrasPlace place_;
    std::string programLog_;
    CustomerBrief customer_;
    QImage image_;
    std::optional<std::string> pending_;  // PNG or JPEG bytes the operator brought
    std::unique_ptr<QFileSystemWatcher> watcher_;
    QString editCopy_;
};

}  // namespace qd::customers::ui
