#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QuorvaneApp/State/LaunchLanguage.hpp"

#include <QCoreApplication>
#include <QLocale>

namespace qvn {

AppLanguage launchLanguage(const platform::UserDefaults& defaults) {
    std::vector<std::string> system;
    for (const QString& tag : QLocale::system().uiLanguages()) system.push_back(tag.toStdString());
    return launchLanguage(defaults.stringList(std::string(kAppleLanguagesKey)).value_or(std::vector<std::string>{}),
                          system);
}

bool loadTranslation(QTranslator& translator, AppLanguage language) {
    if (language != AppLanguage::chinese) return false;
    return translator.load(QStringLiteral(":/translations/quorvane_zh_Hans.qm"));
}

QString uiString(const UIText& text) {
    if (text.kind == UIText::Kind::verbatim) return QString::fromStdString(text.text);
    const QString pattern = QCoreApplication::translate("Quorvane", text.text.c_str());
    return QString::fromStdString(fillArguments(pattern.toStdString(), text.arguments));
}

} // namespace qvn
