#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QKeyEvent;

namespace zelvane {

class AppModel;
class TextButton;

// The export sheet: chooses PDF, SVG or PNG, shows the document's counts,
// and saves through the save panel or, for SVG, copies the code to the
// clipboard. The keys start on the chosen format; the arrows and Space
// choose, Tab goes from control to control, Escape cancels, Return saves.
// Shown while showExportSheet is up.
class ExportSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 470;

    explicit ExportSheet(AppModel& model, QWidget* parent = nullptr);

    // The row of the chosen format.
    QAbstractButton* chosenRow() const;
    // An arrow key chooses the format before (up, left) or after (down,
    // right) the chosen one and gives its row the keys; false for any other
    // key.
    bool chooseByArrow(const QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshFormat();
    void refreshChips();
    void fitHeight();
    void cancel();
    void copySVG();
    void save();

    AppModel& m_model;
    QHBoxLayout* m_chips = nullptr;
    TextButton* m_copy = nullptr;
    QList<QAbstractButton*> m_formatRows;
};

}  // namespace zelvane
