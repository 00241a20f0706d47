// Handlers that change the interface in the middle of its update: what each recipient still hears,
// what the widgets are still told, and handlers that delete the widget, the tree or the interface
// that called them (the sanitizer tree sees any touch of what they freed).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "interface_fixture.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "support/core_test_peer.h"
#include "ui/interface.h"
#include "ui/widget.h"

namespace uitest {
namespace {

// An item whose update runs a handler, as a sprite item's notification does.
class HandlerItem : public CItem {
 public:
  explicit HandlerItem(std::function<void()> handler)
      : CItem(kItemTxt), m_Handler(std::move(handler)) {
    Init("Handler", 0.0f, 0.0f, 0.1f, 0.1f);
  }
  void Update(std::int32_t) override { m_Handler(); }

 private:
  std::function<void()> m_Handler;
};

class InterfaceReentryTest : public InterfaceTest {
 protected:
  // The handler acts once, on the first recipient's delivery of the event for widget A.
  void ActOnce(const std::string& event, std::function<void()> act) {
    Hook() = [event, act = std::move(act), done = false](const std::string& widget,
                                                         const std::string& heard) mutable {
      if (done || widget != "A" || heard != event) return;
      done = true;
      act();
    };
  }
  void DeleteInterface() {
    CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
    m_Core->SetCurInterface(nullptr);
    Retire(m_Interface.release());
  }
  void DeleteWidget(const char* name) {
    CWidget* widget = m_Interface->GetRoot()->FindByName(name);
    m_Interface->GetRoot()->RemoveWidget(widget);
    Retire(widget);
  }
  // Frames that bring the mouse onto A, then the event; false for a frame without the event.
  void Provoke(const std::string& event) {
    if (event == "Leave") {
      Frame(100, 100);
      Frame(400, 100);
    } else if (event == "Enter") {
      Frame(100, 100);
    } else if (event == "Drop") {
      static NamedItem vase("Vase");
      Frame(100, 100);
      m_Interface->SetDraggedItem(&vase);
      Frame(100, 100, true);
    } else if (event == "Clic") {
      Frame(100, 100);
      Frame(100, 100, true);
    } else {  // Release
      Frame(100, 100, true);
      Frame(100, 100, false);
    }
  }
};

const char* const kEvents[] = {"Enter", "Leave", "Clic", "Release", "Drop"};

// A change that leaves the widget in the tree holds back neither the second script nor the
// widget's own notification; only a Drop whose drag has ended stops there.
TEST_F(InterfaceReentryTest, AChangeThatKeepsTheWidgetStillReachesTheSecondScriptAndTheWidget) {
  AddScene();
  AddWidget("A", 0.0f, 0.0f, 0.5f, 0.5f, new NamedItem("Door"));
  AddWidget("B", 0.5f, 0.0f, 0.5f, 0.5f);
  const struct {
    const char* name;
    std::function<void()> act;
  } changes[] = {
      {"close a box never shown", [this] { m_Interface->CloseMsgBox(); }},
      {"forget the hovered widget", [this] { m_Interface->ForgetHoveredWidget(); }},
      {"add a widget", [this] { AddWidget("C", 0.0f, 0.6f, 0.1f, 0.1f); }},
  };
  for (const auto& change : changes) {
    for (const std::string event : {"Enter", "Leave", "Clic", "Release"}) {
      SCOPED_TRACE(std::string(change.name) + " in " + event);
      Frame(300, 400);  // on the root
      m_Interface->kinds.clear();
      Events();
      ActOnce(event, change.act);
      Provoke(event);
      const std::string text = event == "Enter" || event == "Leave" ? "0" : "1";
      const std::string heard = "A/" + event + "/Door/" + text + ";";
      EXPECT_NE(Events().find("scene:" + heard + "ui:" + heard), std::string::npos);
      const std::string kind = event == "Enter"   ? "1"
                               : event == "Leave" ? "2"
                               : event == "Clic"  ? "3"
                                                  : "4";
      const auto& kinds = m_Interface->kinds;
      EXPECT_NE(std::find(kinds.begin(), kinds.end(), "A:" + kind), kinds.end());
      Hook() = nullptr;
      if (m_Interface->GetRoot()->FindByName("C") != nullptr) DeleteWidget("C");
    }
  }
}

// Ending the drag in the Drop handler changes nothing else: the next frame, with the mouse where
// it was, sends nothing (no new "Enter", and so no cursor either).
TEST_F(InterfaceReentryTest, ADropHandlerThatEndsTheDragLeavesTheHoverAsItWas) {
  AddScene();
  AddWidget("A", 0.0f, 0.0f, 0.5f, 0.5f, new NamedItem("Book"));
  NamedItem vase("Vase");
  m_Interface->SetDraggedItem(&vase);
  Frame(100, 100);
  Events();
  m_Interface->kinds.clear();
  ActOnce("Drop", [this] { m_Interface->SetDraggedItem(nullptr); });
  Frame(100, 100, true);
  EXPECT_EQ(Events(), "scene:A/Drop/Vase/Book;");
  EXPECT_TRUE(m_Interface->kinds.empty());
  Frame(100, 100, true);
  Frame(100, 100, true);
  EXPECT_EQ(Events(), "");
  EXPECT_TRUE(m_Interface->kinds.empty());
  ASSERT_NE(m_Interface->GetHoveredWidget(), nullptr);
  EXPECT_EQ(m_Interface->GetHoveredWidget()->GetName(), "A");
}

// The widget deleted by the first handler: the second script still hears the event by name, and
// nothing is told to the widget or remembered of it.
TEST_F(InterfaceReentryTest, AHandlerMayDeleteTheWidgetThatTheEventIsAbout) {
  AddScene();
  for (const std::string event : kEvents) {
    SCOPED_TRACE(event);
    AddWidget("A", 0.0f, 0.0f, 0.5f, 0.5f);
    AddWidget("B", 0.5f, 0.0f, 0.5f, 0.5f);
    Frame(300, 400);
    Events();
    m_Interface->kinds.clear();
    std::size_t told = 0;  // the widget's notifications before its deletion
    ActOnce(event, [this, &told] {
      told = m_Interface->kinds.size();
      DeleteWidget("A");
    });
    Provoke(event);
    const std::string heard = Events();
    EXPECT_NE(heard.find("scene:A/" + event), std::string::npos) << heard;
    EXPECT_NE(heard.find("ui:A/" + event), std::string::npos) << heard;
    const auto& kinds = m_Interface->kinds;
    for (std::size_t i = told; i < kinds.size(); ++i) EXPECT_NE(kinds[i].substr(0, 2), "A:");
    CWidget* hovered = m_Interface->GetHoveredWidget();
    EXPECT_TRUE(hovered == nullptr || hovered->GetName() != "A");
    Hook() = nullptr;
    Frame(300, 400);  // the next frame touches nothing of it either
    m_Interface->SetDraggedItem(nullptr);
    DeleteWidget("B");
  }
}

// Reloading or deleting the whole interface from a handler of any event.
TEST_F(InterfaceReentryTest, AHandlerMayReloadOrDeleteTheInterfaceThatCalledIt) {
  for (const bool reload : {true, false}) {
    for (const std::string event : kEvents) {
      SCOPED_TRACE(std::string(reload ? "reload in " : "delete in ") + event);
      if (!m_Interface) {
        m_Interface = std::make_unique<RecordingInterface>(640, 480);
        ASSERT_TRUE(m_Interface->Create("Scp\\UI.scp"));
        CCoreTestPeer::SetRootInterface(*m_Core, m_Interface.get());
        m_Core->SetCurInterface(m_Interface.get());
      }
      if (m_Scene == nullptr) AddScene();
      AddWidget("A", 0.0f, 0.0f, 0.5f, 0.5f);
      Frame(300, 400);
      Events();
      ActOnce(event, [this, reload] {
        if (reload) {
          m_Interface->ReloadInterface();
        } else {
          DeleteInterface();
        }
      });
      Provoke(event);
      // The scene's script heard it first; nothing of the old tree was told after that.
      EXPECT_NE(Events().find("scene:A/" + event), std::string::npos);
      Hook() = nullptr;
      if (m_Interface) {
        EXPECT_EQ(m_Interface->GetRoot()->FindByName("A"), nullptr);
        EXPECT_EQ(m_Interface->GetHoveredWidget(), nullptr);
        Frame(300, 400);
        m_Interface->SetDraggedItem(nullptr);
      }
    }
  }
}

// An item's handler during the tree's update may delete its own widget, a sibling, the tree or
// the interface; the walk goes on over what is left and stops when its container is gone.
TEST_F(InterfaceReentryTest, AnItemHandlerInTheTreeUpdateMayDeleteWhatUpdatesIt) {
  const struct {
    const char* name;
    std::function<void()> act;
    std::vector<const char*> left;  // widgets still in the tree afterwards
  } cases[] = {
      {"its widget", [this] { DeleteWidget("A"); }, {"B", "C"}},
      {"the next sibling", [this] { DeleteWidget("B"); }, {"A", "C"}},
      {"the tree", [this] { m_Interface->ReloadInterface(); }, {}},
      {"the interface", [this] { DeleteInterface(); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!m_Interface) {
      m_Interface = std::make_unique<RecordingInterface>(640, 480);
      ASSERT_TRUE(m_Interface->Create("Scp\\UI.scp"));
      CCoreTestPeer::SetRootInterface(*m_Core, m_Interface.get());
      m_Core->SetCurInterface(m_Interface.get());
    }
    std::int32_t updates = 0;
    AddWidget("A", 0.0f, 0.0f, 0.2f, 0.2f, new HandlerItem([&] {
                if (updates++ == 0) c.act();
              }));
    AddWidget("B", 0.3f, 0.0f, 0.2f, 0.2f);
    AddWidget("C", 0.6f, 0.0f, 0.2f, 0.2f, new HandlerItem([&] { ++updates; }));
    Frame(300, 400);
    if (!m_Interface) continue;
    std::vector<const char*> left;
    for (const char* name : {"A", "B", "C"}) {
      if (m_Interface->GetRoot()->FindByName(name) != nullptr) left.push_back(name);
    }
    EXPECT_EQ(std::vector<std::string>(left.begin(), left.end()),
              std::vector<std::string>(c.left.begin(), c.left.end()));
    // C, when it is left, was updated after A's handler, once.
    if (!c.left.empty()) {
      EXPECT_EQ(updates, 2);
    }
    Frame(300, 400);
    for (const char* name : c.left) DeleteWidget(name);
  }
}

// The interface's script acts on the interface while it is being made: from the file's own run,
// from a tag method that runs there, or from its "Initialize". A reload asked while the file runs
// is refused; one asked from "Initialize" remakes the interface; an interface ended at any of
// them goes with its script. Either way no script is left behind under a handle the interface
// does not hold, and nothing of a second tree is left to no one.
TEST_F(InterfaceReentryTest, AnInterfaceActedOnWhileItIsMadeEndsWithOneScriptOrNone) {
  const struct {
    const char* phase;
    const char* script;  // ACTING's file; Act() calls the hook once
  } phases[] = {
      {"the file's run", "Act()\n"},
      {"a setglobal method",
       "settagmethod(tag(nil), 'setglobal', function(n, o, v) "
       "rawset(globals(), n, v) Act() end)\nLater = 1\n"
       "settagmethod(tag(nil), 'setglobal', nil)\n"},
      {"its Initialize", "function ACTING.Initialize() Act() end\n"},
  };
  lua_State* L = m_Core->Scripts().GetState();
  for (const auto& phase : phases) {
    for (const bool reload : {true, false}) {
      SCOPED_TRACE(std::string(reload ? "reloaded in " : "ended in ") + phase.phase);
      WriteData("Scp\\Acting.scp",
                std::string("ACTING = {}\nfunction ACTING.UnInitialize() end\n") + phase.script);
      ASSERT_EQ(
          luaL_dostring(L,
                        "Acted = nil Later = nil function Act() if Acted == nil then Acted = 1 "
                        "Hook('load', '') end end"),
          0);
      auto* made = new RecordingInterface(640, 480);
      const CWeak<CInterface> live = made;
      Hook() = [made, reload](const std::string& widget, const std::string&) {
        if (widget != "load") return;
        if (reload) {
          made->ReloadInterface();
        } else {
          Retire(made);
        }
      };
      const std::int32_t first = CScriptManager::NewHandle() + 1;
      const bool created = made->Create("Scp\\Acting.scp");
      if (live) made->Initialize("Scp\\Acting.scp");
      Hook() = nullptr;
      std::vector<std::int32_t> own;
      for (std::int32_t handle = first, end = CScriptManager::NewHandle(); handle < end; ++handle) {
        const CScript* script = m_Core->Scripts().FindScript(handle);
        if (script != nullptr && script->GetOwner() == made) own.push_back(handle);
      }
      EXPECT_EQ(luaL_dostring(L, "return Acted"), 0);
      EXPECT_EQ(lua_tonumber(L, -1), 1);
      lua_settop(L, 0);
      if (reload) {
        EXPECT_TRUE(created) << Log();
        ASSERT_TRUE(live);
        EXPECT_EQ(own, std::vector<std::int32_t>{made->GetScriptId()});
        EXPECT_NE(made->GetRoot(), nullptr);
        EXPECT_NE(made->GetHintWidget(), nullptr);
        Retire(made);
      } else {
        EXPECT_FALSE(live);
        EXPECT_TRUE(own.empty());
      }
      FreeRetired();
    }
  }
}

}  // namespace
}  // namespace uitest
