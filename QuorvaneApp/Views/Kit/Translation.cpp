/*
 * Chooses the launch language, loads its table if there is one, and resolves texts against the
 * installed translator. Without a table Qt returns the key itself, which is how English gets its
 * wording.
 */
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QuorvaneApp/State/LaunchLanguage.hpp"

#include <QCoreApplication>
#include <QLocale>

#include <cstddef>
#include <string>
#include <vector>

namespace qvn {

AppLanguage launchLanguage(const platform::UserDefaults& defaults) {
    std::vector<std::string> system;
    for (const QString& tag : QLocale::system().uiLanguages()) system.push_back(tag.toStdString());
    // A missing preference becomes an empty list; the other overload then decides from both lists.
    return launchLanguage(defaults.stringList(std::string(kAppleLanguagesKey)).value_or(std::vector<std::string>{}),
                          system);
}

bool loadTranslation(QTranslator& translator, AppLanguage language) {
    if (language != AppLanguage::chinese) return false;
    return translator.load(QStringLiteral(":/translations/quorvane_zh_Hans.qm"));
}

void installLaunchTranslation(QTranslator& translator) {
    if (loadTranslation(translator, launchLanguage(appUserDefaults()))) QCoreApplication::installTranslator(&translator);
}

namespace {

QString translated(const std::string& key) { return QCoreApplication::translate("Quorvane", key.c_str()); }

} // namespace

QString uiString(const UIText& text) {
    if (text.kind == UIText::Kind::verbatim) return QString::fromStdString(text.text);
    std::vector<std::string> arguments = text.arguments;
    // Some arguments are keys themselves and are translated before they are filled in; the others,
    // such as names, go in unchanged. An index beyond the arguments is skipped.
    for (const std::size_t index : text.keyArguments) {
        if (index < arguments.size()) arguments[index] = translated(arguments[index]).toStdString();
    }
    return QString::fromStdString(fillArguments(translated(text.text).toStdString(), arguments));
}

} // namespace qvn
