// The consultation log window TFormSLFront (" 상담관리"): the list of
// SLFRONT.DBF in its order and view, the entry panel with its three modes
// (자료조회, 신규입력, 자료수정), the five status views, the clock with the
// refresh on the table's change stamp, and TakeCaller for the caller-ID
// window's " 상담". The rules live in consult/consult.h.
#pragma once

#include "consult/consult.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>

class QButtonGroup;
class QAction;
class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace qd::store {
class Table;
}

namespace qd::consult::ui {

struct FrontPlace {
    std::string programFolder;  // empty: the program's own
    std::string dataFolder;     // empty: the program folder's data folder
};

// The list: one row per record of the table's current set, read when painted.
class ConsultModel : public QAbstractTableModel {
public:
    explicit ConsultModel(QObject* parent);
    void load(store::Table* table, std::vector<int> recnos);
    int recNoAt(int row) const;
    int rowOf(int recno) const;  // -1 when not listed
    void setHighlight(const std::string& field);
    // The fields of the columns in their order.
    static const std::vector<std::string>& columnFields();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    const Consultation& row(int r) const;
    store::Table* table_ = nullptr;
    std::vector<int> recnos_;
    std::string highlight_;
    mutable std::unordered_map<int, Consultation> cache_;
};

// A read-only list of consultations over model: whole rows chosen one at a time.
QTableView* makeConsultGrid(ConsultModel* model, const QString& objectName);

class TFormSLFront : public QWidget {
public:
    enum class Mode { View, New, Edit };
    explicit TFormSLFront(FrontPlace place, QWidget* parent = nullptr);
    ~TFormSLFront() override;

    // The caller's customer number, name and telephone for the next new entries.
    void TakeCaller(const std::string& custNo, const std::string& name, const std::string& phone);

    void newEntry();      // "신규[F2]"
    void editEntry();     // "수정[F3]", a double click
    void deleteEntry();   // "삭제[F4]"
    void save();          // "저장[F12]"
    void cancelOrClose(); // "취소/닫기[Esc]"
    void showView(View v);  // a status view button
    // The refresh tick: the clock, and the list read again when the table changed.
    void tick();
    void toggleClock();

    // The tools (slfront_commands.cpp): each runs its companion window modally.
    void search();        // "검색[F5]"
    void chooseOrder();   // "정렬[F6]"
    void selectScope();   // "다중선택[F11]"
    void periodDelete();  // "5. 일괄삭제"
    void settings();      // "환경설정"
    void printList();     // "보고서[F9]"
    void printSlip();     // "6. SRP350"
    void exportSheet();   // "7. 엑셀저장하기"
    void importSheet();   // "8. 엑셀가져오기"
    void sendOne();       // "3. 개별문자"
    void sendAll();       // "4. 단체문자"
    // How a companion, the print dialog or the import window runs (default:
    // exec()); tests drive them through this.
    std::function<int(QDialog&)> runDialog;
    const Selection& selection() const { return selection_; }
    const std::string& reportForm() const { return rform_; }
    QAction* menuItem(const char* name) const;

    Mode mode() const { return mode_; }
    View view() const { return view_; }
    int currentRecord() const;  // 0 when the list is empty
    void setCurrentRecord(int recno);
    bool clockRunning() const { return clockRunning_; }
    QTimer* timer() const { return timer_; }
    ConsultModel* model() const { return model_; }
    QTableView* grid() const { return Grid; }
    QLineEdit* edit(int field) const { return edits_[std::size_t(field)]; }
    QPlainTextEdit* memo() const { return MemoSLFRONT88; }
    QCheckBox* finishedBox() const { return CheckBoxSLFRONT77; }
    QPushButton* button(const char* name) const;
    QLabel* indicator() const { return LabelRecord; }
    const CallerValues& caller() const { return caller_; }
    const std::string& counsellor() const { return counsellor_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void openAndShow();
    void setMode(Mode m);
    void reload(int keepRecord);
    void showCurrent();
    void fillEdits(const Consultation& c);
    Consultation fromEdits() const;
    void updateIndicator();
    void fallBack(int record);
    void pickPhrase(int field);
    void pickHandler();
    void pickDate(int field);
    void handlerLeft();
    void phoneLeft(int field);
    void colourOrderColumn();
    void readIni();
    void wireCommands();
    void updateCommands();
    int runModal(QDialog& d);
    void afterTool(int keepRecord);

    FrontPlace place_;
    std::unique_ptr<store::Table> table_;
    Mode mode_ = Mode::View;
    View view_ = View::All;
    Selection selection_;   // of the status view or the multi-condition selection
    Consultation shown_;    // the current record as read (for a change)
    CallerValues caller_;
    std::string counsellor_ = "_";
    std::string rform_ = "1";
    int knownCount_ = 0;
    std::uint64_t stamp_ = 0;
    bool clockRunning_ = true;
    bool opened_ = false;

    ConsultModel* model_;
    QTableView* Grid;
    QGroupBox* GroupEntry;
    std::array<QLineEdit*, kFieldCount> edits_{};
    QCheckBox* CheckBoxSLFRONT77;
    QPlainTextEdit* MemoSLFRONT88;
    QLabel* LabelRecord;
    QButtonGroup* views_;
    QTimer* timer_;
};

inline constexpr const char* kNoGuestMoveHint = "고객의 상세정보는 고객관리에서 봅니다.";
inline constexpr const char* kNoTableForTexts = "상담자료를 열 수 없어서 단체문자의 받는 사람을 만들 수 없습니다.";

}  // namespace qd::consult::ui
