#include "HeadlessCLI.h"
#include "InfoReport.h"
#include "VectorController.h"

#include <QUrl>

namespace zelvane::HeadlessCLI {

HeadlessOutcome runInfo(const QStringList& arguments)
{
    const QString form = value(QStringLiteral("--format"), arguments).value_or(QStringLiteral("txt")).toLower();
    const std::optional<QString> input = firstInput(arguments);

    HeadlessRuntime::ensureGuiApplication();
    // Without an input the report describes the new controller's document.
    VectorController controller(false, false);
    // The report exports nothing.
    controller.setReadiesExportOnOpen(false);
    controller.setShowsOpenedDocuments(false);
    HeadlessRuntime::boundPageDrawingsFromEnvironment();
    // Pages whose drawing was given up are named on standard error; the
    // report is still made and the run still succeeds.
    QByteArray notes;
    if (input) {
        const QString path = resolvedPath(*input);
        try {
            controller.openFile(QUrl::fromLocalFile(path));
        } catch (const std::exception& error) {
            return HeadlessRuntime::failure(error);
        }
        notes = noteLine(path, controller.lastOpenNote());
    }
    return {0, InfoReport::render(controller.document(), form), notes};
}

void runInfoAndExit(const QStringList& arguments)
{
    HeadlessRuntime::finish(runInfo(arguments));
}

}  // namespace zelvane::HeadlessCLI
