// The frame of the windows that keep a table by hand (route fares, the small
// pick lists): a list on the left, the fields of the entry under the cursor
// on the right, and "신규[F2]", "저장[F12]", "삭제[F4]" (or another key,
// `setDeleteKey`), "닫기[Esc]" under them, enabled by the rights ADD, REP and DEL of this PC's operator. The
// window's own class fills the list, the fields and the three commands; the
// rules live in the plain code it calls.
#pragma once

#include "lists/ui/picklist.h"

#include <QDialog>

#include <string>

class QFormLayout;
class QHBoxLayout;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace qd::orders::ui {

class MasterWindow : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString caption;
        std::string placeName;  // position
        int top = 120, left = 120;
        std::vector<PickColumn> columns;
    };
    MasterWindow(Setup setup, const PickPlace& place, QWidget* parent = nullptr);

    // Reads the list again and keeps the record keepRecNo current (0: none).
    virtual void reload(int keepRecNo = 0) = 0;
    // Shows the entry of a listed row in the fields.
    virtual void selectRow(int row) = 0;
    // Clears the fields for a new entry ("신규[F2]").
    virtual void startNew() = 0;
    // "저장[F12]": adds or changes; false when refused (the operator was told).
    virtual bool saveCurrent() = 0;
    // "삭제[F4]": after the question; false when nothing was deleted.
    virtual bool deleteCurrent() = 0;

    // The row (if any) that shows record recNo; selects it.
    bool selectRecord(int recNo);

    QTableView* GridList = nullptr;
    QLabel* LabelMode = nullptr;  // "신규입력" / "자료수정"
    QPushButton* BitBtnNew = nullptr;
    QPushButton* BitBtnSave = nullptr;
    QPushButton* BitBtnDelete = nullptr;
    QPushButton* BitBtnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Rows of the list; recNos[i] is the record of row i.
    void setRows(std::vector<QStringList> rows, std::vector<int> recNos, int keepRecNo);
    int recordOfRow(int row) const;
    // Where the derived window puts its fields, and controls above the list.
    QFormLayout* form() const { return form_; }
    QVBoxLayout* listArea() const { return listArea_; }
    QHBoxLayout* buttonRow() const { return buttons_; }
    // The key of "삭제" and its caption (F4, "삭제[F4]" unless set).
    void setDeleteKey(int key, const QString& caption);
    // Sets the buttons for a new entry (editing false) or a listed one.
    void showMode(bool editing);
    bool may(int right) const;  // qd::Right as int
    // Tells the operator of a failure the engine reported.
    void tell(const std::exception& e);
    void tell(const std::string& text);
    const PickPlace& place() const { return place_; }

private:
    Setup setup_;
    PickPlace place_;
    PickListModel* model_ = nullptr;
    std::vector<int> recNos_;
    QFormLayout* form_ = nullptr;
    QVBoxLayout* listArea_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    int deleteKey_ = Qt::Key_F4;
    bool placed_ = false;
};

}  // namespace qd::orders::ui
