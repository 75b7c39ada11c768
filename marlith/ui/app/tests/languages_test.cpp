// The shipped languages in the running windows: a fresh workspace receives
// them from the program itself, each one can be picked in the options
// dialog, and in each one every caption fits its control.
#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QtTest>

#include <QComboBox>

#include "marlith/languages/carried_language_files.h"
#include "marlith/ui/app/about_window.h"
#include "marlith/ui/app/boot_dialog.h"
#include "marlith/ui/app/io_map_window.h"
#include "marlith/ui/app/new_project.h"
#include "marlith/ui/app/open_conf.h"
#include "marlith/ui/app/soft_options.h"
#include "marlith/ui/editors/bytes_swap_window.h"
#include "marlith/ui/editors/frame_table_window.h"
#include "marlith/ui/editors/par_gen_window.h"
#include "test_support.h"

using namespace marlith;
using namespace marlith::ui;
using namespace marlith::ui::testing;

namespace {

// In the order the options dialog lists them.
const char* const kLanguages[] = {"Deutsch", "English", "Espa\xC3\xB1ol", "Fran\xC3\xA7" "ais", "Italiano"};

QString Describe(const QWidget& window, const QWidget& control, const QString& text) {
  return window.windowTitle() + QStringLiteral(": ") + control.metaObject()->className() + QStringLiteral(" \"") +
         text + QStringLiteral("\"");
}

// A control whose text needs more room than it has, or that was pushed past
// the window's edge by a caption that widened its row.
bool Cut(const QWidget& window, const QWidget& control) {
  const QRect in_window(control.mapTo(&window, QPoint(0, 0)), control.size());
  return control.sizeHint().width() > control.width() || !window.rect().contains(in_window);
}

// Every caption a window shows that is cut off: buttons and one-line labels
// narrower than their text needs or outside the window, table headings wider
// than their column.
QStringList Cut_Captions(QWidget& window) {
  QStringList cut;
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (button->window() != &window || !button->isVisibleTo(&window) || button->text().isEmpty()) continue;
    if (Cut(window, *button)) cut << Describe(window, *button, button->text());
  }
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (label->window() != &window || !label->isVisibleTo(&window) || label->wordWrap() || label->text().isEmpty()) {
      continue;
    }
    if (Cut(window, *label)) cut << Describe(window, *label, label->text());
  }
  for (QTableView* table : window.findChildren<QTableView*>()) {
    if (table->window() != &window) continue;
    const QHeaderView* header = table->horizontalHeader();
    // The heading may use one of its two margins before the header cuts it.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      const QString text = table->model()->headerData(column, Qt::Horizontal).toString();
      const int needed = header->fontMetrics().horizontalAdvance(text) + margin;
      if (needed > header->sectionSize(column)) cut << Describe(window, *table, text);
    }
  }
  return cut;
}

}  // namespace

class Languages_Test : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<TFMarlithFirmWare> window_;

 private slots:
  void init() {
    workspace_ = std::make_unique<Workspace>();
    workspace_->startup = Run_Startup_In(workspace_->state, workspace_->texts, workspace_->root, workspace_->root,
                                         {}, Carried_Language_Files());
    window_ = workspace_->Main_Window();
  }

  void cleanup() {
    window_.reset();
    workspace_.reset();
  }

  void Every_Shipped_Language_Can_Be_Picked_And_Back() {
    TFSoftOptions& options = window_->Soft_Options();
    window_->show();
    options.show();
    QStringList seen;
    for (int slot = 0; slot < static_cast<int>(std::size(kLanguages)); ++slot) {
      const QString name = QString::fromUtf8(kLanguages[slot]);
      workspace_->messages.answers = {true};
      options.LangClick(slot);
      QCOMPARE(QString::fromStdString(options.Language_In_Use()), name);
      // Each language words the main button its own way.
      const QString caption = window_->findChild<QPushButton*>(QStringLiteral("Btn_New"))->text();
      QVERIFY2(!seen.contains(caption), qPrintable(name + QStringLiteral(": ") + caption));
      seen << caption;
      // So do Qt's own buttons and dialogs (Debian's qt6-translations-l10n).
      const QString yes = QCoreApplication::translate("QPlatformTheme", "&Yes");
      QVERIFY2((name == QStringLiteral("English")) == (yes == QStringLiteral("&Yes")),
               qPrintable(name + QStringLiteral(": ") + yes));
    }
    // Back to English: the built-in text again.
    workspace_->messages.answers = {true};
    options.LangClick(1);
    QCOMPARE(window_->findChild<QPushButton*>(QStringLiteral("Btn_New"))->text(), QStringLiteral("New Configuration"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));

    // A name beyond ASCII survives the settings file and the next start.
    workspace_->messages.answers = {true};
    options.LangClick(3);
    options.findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
    window_->close();
    Workspace_State again;
    Text_Table texts;
    Run_Startup_In(again, texts, workspace_->root, workspace_->root, {}, Carried_Language_Files());
    QCOMPARE(again.Selected_Language, std::string(kLanguages[3]));
    QCOMPARE(QString::fromStdString(texts[15]), QStringLiteral("Nouvelle configuration"));
  }

  // The shipped English file mends the wording the built-in table keeps for
  // a workspace without it.
  void Shipped_English_Corrects_The_Built_In_Wording() {
    Text_Table builtin;
    builtin.Load_Default_Texts();
    workspace_->state.Selected_Language = "English";
    Load_Language(workspace_->texts, workspace_->state.Dir_Language, workspace_->state.Selected_Language);
    const struct {
      int index;
      const char* builtin;
      const char* shipped;
    } cases[] = {
        {9, "None Configuration Opened ", "No Configuration Opened "},
        {202, "List of Avaliable Configurations", "List of Available Configurations"},
        {414, "Create PROFIBUS GDS File from CAN Mapping", "Create PROFIBUS GSD File from CAN Mapping"},
        {1730, "!! CobID must be between 0 and 2047", ": the COB-ID must be between 0 and 2047"},
        {1900, "Receive CAN Frames Set Access", "CAN Bytes SWAP"},
    };
    for (const auto& c : cases) {
      QCOMPARE(QString::fromStdString(builtin[c.index]), QString::fromUtf8(c.builtin));
      QCOMPARE(QString::fromStdString(workspace_->texts[c.index]), QString::fromUtf8(c.shipped));
    }
    for (int index = 0; index < kTextCount; ++index) {
      const QString text = QString::fromStdString(workspace_->texts[index]);
      for (const char* misspelt : {"GDS", "Avaliable", "Serch", "readed", "None Configuration", "an exists"}) {
        QVERIFY2(!text.contains(QLatin1String(misspelt)), qPrintable(QString::number(index) + QLatin1Char(' ') + text));
      }
    }
  }

  // The fit check itself: a caption too long for its button and a heading
  // too wide for its column are both named.
  void Cut_Captions_Are_Found() {
    Write_Text_File(workspace_->state.Dir_Language / "Long.lng",
                    "STR0015 = Create a new configuration for the converter\r\n"
                    "STR1821 = When any data byte changes\r\n");
    workspace_->state.Selected_Language = "Long";
    Load_Language(workspace_->texts, workspace_->state.Dir_Language, workspace_->state.Selected_Language);
    window_->Change_Language();
    QStringList cut;
    for (QWidget* window : {static_cast<QWidget*>(window_.get()), static_cast<QWidget*>(&window_->Transmit_CAN())}) {
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window));
      cut << Cut_Captions(*window);
    }
    QCOMPARE(cut.size(), 2);
    QVERIFY2(cut[0].endsWith(QStringLiteral("\"Create a new configuration for the converter\"")), qPrintable(cut[0]));
    QVERIFY2(cut[1].endsWith(QStringLiteral("\"When any data byte changes\"")), qPrintable(cut[1]));
  }

  // The About window and the texts the windows make up themselves follow
  // the language too.
  void About_And_Made_Up_Texts_Follow_The_Language() {
    workspace_->state.Selected_Language = "Deutsch";
    Load_Language(workspace_->texts, workspace_->state.Dir_Language, workspace_->state.Selected_Language);
    window_->Change_Language();
    TFAbout& about = window_->About();
    about.show();
    QCOMPARE(about.windowTitle(), QStringLiteral("Info..."));
    QVERIFY(Child<QLabel>(about, "L_Code")->text().startsWith(QStringLiteral("Software-Code: SW52830")));
    about.hide();
    TFParGen& par_gen = window_->Par_Gen();
    par_gen.show();
    QCOMPARE(par_gen.CB_PROFIBUS_Baudrate->currentText(), QStringLiteral("Automatische Baudrate"));
    par_gen.hide();
    QCOMPARE(workspace_->Text(text::kGsdFilter), QStringLiteral("Gerätestammdaten (*.gsd)"));
  }

  void Captions_Fit_In_Every_Language_data() {
    QTest::addColumn<QString>("language");
    for (const char* name : kLanguages) QTest::newRow(name) << QString::fromUtf8(name);
  }

  void Captions_Fit_In_Every_Language() {
    QFETCH(QString, language);
    workspace_->state.Selected_Language = language.toStdString();
    Load_Language(workspace_->texts, workspace_->state.Dir_Language, workspace_->state.Selected_Language);
    QCOMPARE(QString::fromStdString(workspace_->state.Selected_Language), language);
    window_->Change_Language();

    QWidget* windows[] = {
        window_.get(),       &window_->New_Project(), &window_->Open_Conf(),    &window_->Soft_Options(),
        &window_->Par_Gen(), &window_->Receive_CAN(), &window_->Transmit_CAN(), &window_->Bytes_SWAP(),
        &window_->Boot(),    &window_->Map_Window(),  &window_->About()};
    QStringList cut;
    for (QWidget* window : windows) {
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window));
      cut << Cut_Captions(*window);
      window->hide();
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
  }
};

QTEST_MAIN(Languages_Test)
#include "languages_test.moc"
