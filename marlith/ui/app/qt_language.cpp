/*
 * Keeps at most one Qt translator installed for the chosen language, and switches it right after
 * the program's own texts are loaded.
 */
#include "marlith/ui/app/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "marlith/texts/language_code.h"

namespace marlith::ui {

bool Use_Qt_Language(const std::string& language_name) {
  // Static because installTranslator takes no ownership: the object must live as long as it is
  // installed, and is removed before it is destroyed.
  static std::unique_ptr<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  const std::string code = Language_Code(language_name);
  // The old translator is already gone here, which leaves Qt's built-in English.
  if (code.empty() || code == "en") return false;
  auto translator = std::make_unique<QTranslator>();
  // Debian's qt6-translations-l10n puts them where Qt looks by itself.
  if (!translator->load(QStringLiteral("qtbase_") + QString::fromStdString(code),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  return true;
}

void Use_Language(Text_Table& texts, const std::filesystem::path& dir_language, std::string& selected_language) {
  Load_Language(texts, dir_language, selected_language);
  Use_Qt_Language(selected_language);
}

}  // namespace marlith::ui
