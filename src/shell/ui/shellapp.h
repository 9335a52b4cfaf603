// The running program: the main window, the tables it owns and what later
// starts of the program ask for.
#pragma once

#include "shell/instance.h"
#include "shell/startup.h"

#include <QObject>

#include <memory>
#include <string>

namespace qd::shell::ui {

class TFormMainDODorede;

class ShellApp : public QObject {
    Q_OBJECT
public:
    explicit ShellApp(std::string programFolder, QObject* parent = nullptr);
    ~ShellApp() override;

    TFormMainDODorede* mainWindow() const { return main_.get(); }
    MainTables& tables() { return tables_; }
    const StartResult& startResult() const { return started_; }
    const std::string& dataFolder() const { return dataFolder_; }

    // Shows the main window and opens its tables; tells the operator when the
    // data folder holds no tables or a table cannot be opened.
    void start();
    // A request of a later start of the program.
    void handleRequest(const InstanceRequest& request);
    // Closes the tables (customer table first), with the wait cursor.
    void shutdown();

signals:
    // The caller-ID window is to be shown: the main window's button, or a
    // later start of the program.
    void callerWindowRequested();
    // The order window for the latest call (the button showing a caller).
    void latestCallOrderRequested();

private:
    std::string programFolder_;
    std::string dataFolder_;
    std::unique_ptr<TFormMainDODorede> main_;
    MainTables tables_;
    StartResult started_;
};

// Text of the information window shown when the data folder holds no tables.
QString noTablesText(const std::string& dataFolder);
// Text shown when the call log has an older layout.
QString oldCallLogText();

}  // namespace qd::shell::ui
