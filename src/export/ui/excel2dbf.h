// " XLS 관리": a sheet file into a table, through the table's RowImporter.
// The file is read and every row judged before anything is written; the
// preview shows each row with its verdict and lists the refused rows and why.
// "엑셀자료저장[F12]" asks for the mode and stores under the progress window.
#pragma once

#include "export/import_job.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

namespace qd::sheet::ui {

// The rows of a plan with their verdicts: "행", "판정", "사유", then A, B, ...
class ImportPreviewModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setPlan(const ImportPlan* plan, const std::vector<RowVerdict>* results = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    const RowVerdict& verdict(int row) const;
    const ImportPlan* plan_ = nullptr;
    const std::vector<RowVerdict>* results_ = nullptr;
    int cols_ = 0;
};

// What a verdict is called in the preview.
QString verdictText(RowKind kind);

// " 엑셀자료저장": the three modes; nullopt when cancelled.
std::optional<ImportMode> askImportMode(QWidget* parent);

class TFormExcel2DBF : public QDialog {
public:
    struct Request {
        std::string note;          // " 엑셀포맷을 지원합니다."
        RowImporter* importer = nullptr;
        std::string backupFolder;  // where "init" copies the table; empty: BACKUP beside the table
    };
    explicit TFormExcel2DBF(Request request, QWidget* parent = nullptr);

    // Reads and judges a file; false (after saying why) when it cannot be read.
    bool loadFile(const QString& path);
    // "엑셀자료저장[F12]".
    void storeRows();

    // The file to read (default: an open dialog); empty cancels.
    std::function<QString()> chooseFile;
    // The mode (default: askImportMode); nullopt cancels.
    std::function<std::optional<ImportMode>()> chooseMode;

    const ImportPlan& plan() const { return plan_; }
    ImportPreviewModel* preview() const { return model_; }
    QListWidget* refusedList() const { return refused_; }
    QString summary() const;
    // The file whose rows the window shows; empty when it shows none.
    const QString& shownFile() const { return shown_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void replan();
    void showRefused(const std::vector<RowVerdict>& verdicts);

    Request req_;
    SheetData sheet_;
    QString shown_;
    ImportPlan plan_;
    std::vector<RowVerdict> results_;
    ImportPreviewModel* model_;
    QLabel* note_;
    QLabel* summary_;
    QLabel* file_;
    QCheckBox* titles_;
    QTableView* view_;
    QListWidget* refused_;
    QPushButton* store_;
};

inline constexpr const char* kInitQuestionText = "기존 자료를 모두 삭제하고 초기화합니다.\r\r확실히 진행하겠습니까 ?";
inline constexpr const char* kInitDoneText = "관련 자료를 삭제하였습니다";
// An init import that did not run to its end: the table as it was.
inline constexpr const char* kInitUntouchedText = "작업이 중단되었습니다. 기존 자료는 변경되지 않았습니다.";
inline constexpr const char* kInitRestoredText =
    "작업이 중단되어 기존 자료를 원래대로 되돌렸습니다. 변경된 자료는 없습니다.";
inline constexpr const char* kInitRestoreFailedText =
    "작업이 중단되었으나 기존 자료를 되돌리지 못했습니다. 보관한 파일에서 복구하세요.";
// Asked while the locks are still held, until the records are back or the
// operator stops.
inline constexpr const char* kRestoreAgainText =
    "작업이 중단되었으나 기존 자료를 되돌리지 못했습니다.\r다른 컴퓨터에서는 이 자료를 저장할 수 없도록 막아 두었습니다.\r\r"
    "보관한 파일에서 지금 다시 복구하겠습니까 ?";

}  // namespace qd::sheet::ui
