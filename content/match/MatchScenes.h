#pragma once

// Builders of the match content, shared by the files of content/match/.
namespace engine {
class App;
class GameObject;
}  // namespace engine
class RewardsManager;

namespace content::match {

// The session's player list and the host's enabling panel, on the match manager's object (they
// live for the whole session), with the row templates they use.
void SessionPanels(engine::App& app, engine::GameObject& matchObject);
// The session summary panel of the persistent rewards object.
void SummaryPanel(engine::App& app, RewardsManager& rewards);
void RegisterSessionTemplates(engine::App& app);

void BuildGameSelection(engine::App& app);
void BuildWinningScene(engine::App& app);
void RegisterSelectionTemplates(engine::App& app);

}  // namespace content::match
