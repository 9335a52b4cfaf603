// " 엑셀(Excel)로 저장하기": any list to an .xlsx file, with the columns
// chosen per caller (kept in DBF2XLS.INI when the window closes).
#pragma once

#include "export/export_job.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace qd::sheet::ui {

class TFormDBF2Excel : public QDialog {
public:
    struct Request {
        SourceKind kind = SourceKind::Dbf;
        std::string key;                       // where the column choice is kept
        store::Table* table = nullptr;         // Dbf: in its current order, filter and scope
        std::vector<TableColumn> columns;      // Dbf: field and title, up to 90
        std::vector<std::vector<std::string>> rows;  // Adv, Sdf: row 0 the titles
        std::string targetFile;                // when given: no save dialog
        std::string programFolder;             // empty: the program's own
    };
    explicit TFormDBF2Excel(Request request, QWidget* parent = nullptr);
    ~TFormDBF2Excel() override;

    // "엑셀(XLS)로 저장하기[F6]": one export run.
    void exportNow();

    // Asked for the file when no target was given (default: a save dialog);
    // an empty answer ends the export without a file.
    std::function<QString(const QString& proposed)> chooseFile;
    // Opens a written file (default: the desktop's program for it).
    std::function<void(const QString& path)> openFile;

    QComboBox* list(int i) const { return lists_[static_cast<std::size_t>(i)]; }
    QString countText() const;

    void done(int result) override;  // keeps the choice and the place

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finishRun(ExportJob& job, const std::string& path);
    Choice currentChoice() const;

    Request req_;
    std::string programLog_;
    std::unique_ptr<ExportSource> source_;
    std::vector<std::string> titles_;
    std::vector<QComboBox*> lists_;
    QLabel* count_ = nullptr;
    QPushButton* export_ = nullptr;
};

// The export window on a table file of its own handle (the caller's list
// stays where it is): opened shared, in the given order and filter. A table
// that cannot be opened is reported.
void exportTableFile(QWidget* parent, const std::string& tablePath, const std::string& order,
                     const std::string& filter, const std::string& key, std::vector<TableColumn> columns);

// The export window on rows in memory, row 0 the titles: a grid on screen
// (Adv, e.g. the caller list with its target file) or a report's rows (Sdf).
void exportRows(QWidget* parent, SourceKind kind, const std::string& key,
                std::vector<std::vector<std::string>> rows, const std::string& targetFile = {});

// The texts the window shows.
inline constexpr const char* kDbf2ExcelCaption = " 엑셀(Excel)로 저장하기";
inline constexpr const char* kExportFailedText = "문제가 발생하여 자료를 저장할 수 없습니다.";
inline constexpr const char* kNoRecordFileText =
    "엑셀로 전환할 자료가 존재하지 않아서 더 이상의 진행이 불가능합니다.";
inline constexpr const char* kNoCellsText = "셀이 존재하지 않아서 엑셀로의 전환이 불가능합니다.";
QString tooManyRowsText();
QString doneText(const QString& path);
QString cancelledText(long rows);
QString partialDoneText(long rows, const QString& path);

}  // namespace qd::sheet::ui
