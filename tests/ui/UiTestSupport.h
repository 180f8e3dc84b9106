#pragma once

#include "support/LanguageFixture.h"
#include "support/TestWidgetApplication.h"

#include "VectorController.h"
#include "appmodel/AppModel.h"
#include "appmodel/QtTranslations.h"
#include "canvas/render/VectorSceneRenderCache.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSettings>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace zelvane::testing {

// Opens through the model and waits until the open has ended.
inline bool openAndWait(AppModel& model, const QUrl& url)
{
    bool ended = false;
    model.open(url, [&ended] { ended = true; });
    return QTest::qWaitFor([&ended] { return ended; }, 30000);
}

// A widget test in English, with its own settings folder so that tests
// running side by side never share a settings file.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureTestWidgetApplication());
        ASSERT_TRUE(settingsFolder.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        // Qt's own texts in English too, whatever a test before left.
        QtTranslations::apply(QStringLiteral("en"));
    }

    QString settingsFile() const
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvane"),
                         QStringLiteral("Zelvane"))
            .fileName();
    }

    QTemporaryDir settingsFolder;
    ScopedLanguage language{AppLanguage::en};
};

// A shown main window on a model without services or persistence.
class WindowTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        model = std::make_unique<AppModel>(false, false);
        window = std::make_unique<MainWindow>(*model);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        model.reset();
        // A backdrop still rendering on the canvas's worker must not outlive
        // the test: the process may be ending.
        VectorSceneRenderCache::shared().waitForBackdropWorker();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

// The main window active with its keyboard shortcuts, driven with real key
// events sent to the window (so they reach whatever has the focus).
class KeyboardWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        model->installKeyboardShortcutMonitor();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    VectorController& controller() { return model->controller(); }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }
};

// The interface's proportional and fixed faces, for the texts built while it
// lives (the fixed face through the system fixed font's family name); none:
// the system's own. The faces in use before come back after.
class ScopedInterfaceFaces {
public:
    ScopedInterfaceFaces(const std::optional<QString>& general, const std::optional<QString>& fixed)
        : m_savedFont(QApplication::font()), m_fixedName(QFontDatabase::systemFont(QFontDatabase::FixedFont).family())
    {
        if (general) {
            QFont font = m_savedFont;
            font.setFamilies({*general});
            QApplication::setFont(font);
        }
        if (fixed)
            QFont::insertSubstitution(m_fixedName, *fixed);
    }
    ~ScopedInterfaceFaces()
    {
        QFont::removeSubstitutions(m_fixedName);
        QApplication::setFont(m_savedFont);
    }
    ScopedInterfaceFaces(const ScopedInterfaceFaces&) = delete;
    ScopedInterfaceFaces& operator=(const ScopedInterfaceFaces&) = delete;

private:
    QFont m_savedFont;
    QString m_fixedName;
};

struct InterfaceFaces {
    std::optional<QString> general;
    std::optional<QString> fixed;

    std::string describe() const
    {
        return (general.value_or(QStringLiteral("system")) + QStringLiteral(" / ") +
                fixed.value_or(QStringLiteral("system fixed")))
            .toStdString();
    }
};

// The system's own faces, then each pair of common interface faces that is
// installed: those of a plain Debian machine (DejaVu), those the recommended
// font packages bring (Noto, with taller lines; Droid Sans Fallback, wider,
// the interface face of some locales), and mixes of them. Sizes measured in
// each do not depend on what happens to be installed.
inline QList<InterfaceFaces> installedInterfaceFaces()
{
    const QStringList installed = QFontDatabase::families();
    QList<InterfaceFaces> sets{{std::nullopt, std::nullopt}};
    const QList<std::pair<QString, QString>> pairs{
        {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono")},
        {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Mono")},
        {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Mono")},
        {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans Mono")},
        {QStringLiteral("Droid Sans Fallback"), QStringLiteral("Noto Sans Mono")},
        {QStringLiteral("Droid Sans Fallback"), QStringLiteral("DejaVu Sans Mono")},
    };
    for (const auto& [general, fixed] : pairs) {
        if (installed.contains(general) && installed.contains(fixed))
            sets.append({general, fixed});
    }
    return sets;
}

}  // namespace zelvane::testing
