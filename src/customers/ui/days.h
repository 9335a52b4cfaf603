// " 기념일관리" (TFormSLDays): the anniversaries of one customer, each
// mirrored into the day notes; and " 양력/음력구분" (TFormSLStatYang), the
// pick of a date's calendar.
#pragma once

#include "customers/anniversaries.h"
#include "customers/ui/extras.h"
#include "store/table.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qd::controls {
class TxEdit;
}

namespace qd::customers::ui {

class TFormSLStatYang : public QDialog {
    Q_OBJECT
public:
    // current: "양", "음" or blank, ticked at start.
    explicit TFormSLStatYang(const std::string& programLog, const QString& current,
                             QWidget* parent = nullptr);
    // "양", "음" or two blanks.
    QString chosen() const;

    QRadioButton *RadioButtonYang, *RadioButtonUm, *RadioButtonNone;
    QPushButton* BitBtnOK;

protected:
    void done(int r) override;

private:
    std::string programLog_;
};

class TFormSLDays : public QDialog {
    Q_OBJECT
public:
    TFormSLDays(const ExtrasPlace& place, const CustomerBrief& customer, QWidget* parent = nullptr);
    ~TFormSLDays() override;
    // Opens the tables; false (the operator was told) when they cannot be.
    bool start();

    enum class Mode { View, New, Edit };
    Mode mode() const { return mode_; }
    const std::vector<Anniversary>& rows() const { return rows_; }

    // Set by tests: the year saving counts as this year (0: today's).
    int thisYear = 0;

    QTableWidget* DBGrid;
    QLabel *LabelName, *LabelCount;
    QGroupBox* GroupBoxEntry;
    controls::TxEdit *xEditSLMS02, *xEditSLMS03, *xEditSLMS04, *xEditSLMS08;
    QPushButton *ButtonYang, *ButtonContent;
    QRadioButton *RadioButtonYear, *RadioButtonOnce;
    QCheckBox* CheckBoxOnce;
    QPushButton *BitBtnNew, *BitBtnEdit, *BitBtnDelete, *BitBtnSave, *BitBtnCancel;

    void newEntry();
    void editEntry();
    void deleteEntry();
    void saveEntry();
    void cancelEntry();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    void setMode(Mode m);
    void reload(int currentRecNo = 0);
    void showCurrent();
    void pickCalendar();
    void pickContent();
    int currentRecNo() const;

    ExtrasPlace place_;
    CustomerBrief customer_;
    std::string programLog_, dataLog_;
    store::Table slms_, tbm_;
    std::vector<Anniversary> rows_;
    Mode mode_ = Mode::View;
};

}  // namespace qd::customers::ui
