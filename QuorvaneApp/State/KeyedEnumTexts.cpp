/*
 * Gathers the translation keys of the listed enumerations into one flat list of strings, followed
 * by the energy labels. The template handles one enumeration, adding each case's title and then
 * its detail, and the function below calls it once per type. An enumeration without a call there
 * is absent from the result.
 */
#include "QuorvaneApp/State/KeyedEnumTexts.hpp"

#include "QuorvaneApp/State/DashboardTab.hpp"
#include "QuorvaneApp/State/Status/StatusTabModel.hpp"
#include "QVNCore/Agents/AgentIntent.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"
#include "QVNCore/Services/FeedbackCategory.hpp"
#include "QVNCore/Workload/WorkloadSort.hpp"

namespace qvn {
namespace {

template <TextEnum Enum>
void appendTexts(std::vector<std::string>& texts, bool withDetails = true) {
    for (const Enum value : allCases<Enum>()) {
        // Through titleKey, a case with an empty title adds its raw value instead of an empty key.
        texts.push_back(titleKey(value).text);
        if (const auto detail = enumDetail(value); detail && withDetails) texts.emplace_back(*detail);
    }
}

} // namespace

std::vector<std::string> keyedEnumTexts() {
    std::vector<std::string> texts;
    appendTexts<DashboardTab>(texts);
    appendTexts<AgentTaskState>(texts);
    appendTexts<WorkloadSort>(texts);
    // Their details are shown verbatim.
    appendTexts<AppLanguage>(texts, false);
    appendTexts<UIWritingStyle>(texts, false);
    appendTexts<BackpackIntensity>(texts);
    appendTexts<BackpackBasis>(texts);
    appendTexts<BackpackFreezeOrder>(texts);
    appendTexts<FrostEffect>(texts);
    appendTexts<FrostVisibility>(texts);
    appendTexts<FrostAnimation>(texts);
    appendTexts<FeedbackCategory>(texts);
    for (std::string& label : energyLabelTexts()) texts.push_back(std::move(label));
    return texts;
}

} // namespace qvn
