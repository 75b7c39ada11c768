/*
 * Reads the language files from the program's Qt resources in name order; one that cannot be
 * opened is left out and the rest are still returned.
 */
#include "marlith/languages/carried_language_files.h"

#include <QDir>
#include <QFile>

namespace marlith {

std::vector<Language_Seed_File> Carried_Language_Files() {
  std::vector<Language_Seed_File> files;
  const QDir folder(QStringLiteral(":/marlith/LANGUAGE"));
  for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    // The explicit size keeps zero bytes inside pictures.
    files.push_back({name.toStdString(), std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))});
  }
  return files;
}

}  // namespace marlith
