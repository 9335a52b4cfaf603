// " 문서관리" (TFormSLDoc): the customer's documents, up to nine files in
// the document folder, each opened with the desktop's program for its kind;
// and " 환경설정" (TFormSLDocPath), the choice of that folder.
#pragma once

#include "customers/documents.h"
#include "customers/ui/extras.h"
#include "store/table.h"

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qd::controls {
class TxEdit;
}

namespace qd::customers::ui {

// How a document is opened: the desktop's default program unless a test
// sets another opener. Returns whether it could be started.
void setDocumentOpener(std::function<bool(const QString& path)> opener);

class TFormSLDocPath : public QDialog {
    Q_OBJECT
public:
    TFormSLDocPath(const std::string& programLog, const std::string& dataFolder,
                   QWidget* parent = nullptr);
    QLabel* LabelData;
    QLineEdit* EditPath;
    QPushButton *ButtonBrowse, *BitBtnOK;

    void confirm();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int r) override;

private:
    std::string programLog_;
};

class TFormSLDoc : public QDialog {
    Q_OBJECT
public:
    TFormSLDoc(const ExtrasPlace& place, const CustomerBrief& customer, QWidget* parent = nullptr);
    ~TFormSLDoc() override;
    bool start();

    // Copies the file in as row n's document (1 to 9), asking where a file
    // of that name is there already.
    void attachFile(int n, const QString& path);
    void clearRow(int n);
    void viewRow(int n);
    void checkStatus();
    void save();
    // Documents stored when the window closed by saving, else as at start.
    int documents() const { return documents_; }
    std::string folder() const { return folder_; }

    QLabel* LabelPath;
    QPushButton *ButtonSettings, *ButtonCheck, *BitBtnSave, *BitBtnCancel;
    std::array<controls::TxEdit*, kDocumentRows> EditDesc{};
    std::array<QLineEdit*, kDocumentRows> EditFile{};
    std::array<QPushButton*, kDocumentRows> ButtonAttach{}, ButtonClear{}, ButtonView{};

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int r) override;

private:
    void chooseFile(int n);
    void settings();
    void readFolder();

    ExtrasPlace place_;
    CustomerBrief customer_;
    std::string programLog_, dataLog_, folder_;
    store::Table sldoc_;
    int documents_ = 0;
    std::vector<DocumentRow> loaded_;  // the rows as read at start: a save writes what changed
};

}  // namespace qd::customers::ui
