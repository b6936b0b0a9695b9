/*
 * Builds the manual window: one tab panel with six captions, and on each tab's panel a read-only
 * text area holding that tab's text. The texts are constants written with LF and converted to CR
 * when they are set. The accessors find the controls again by the names given at creation. While
 * the window is in front it enables the File menu's close item and closes itself on it. The free
 * function HelpWindow hands out the open window before building a new one.
 */
#include "shell/HelpWindow.h"

#include <algorithm>
#include <string>

#include "platform/MenuItem.h"
#include "platform/TabPanel.h"
#include "platform/TextArea.h"
#include "shell/Appl.h"

namespace {

// The texts are written here with LF for readability; the window shows them with CR line breaks.
std::string WithCR(std::string text) {
  // Every LF becomes CR in the copy passed in, and that copy is returned.
  std::replace(text.begin(), text.end(), '\n', '\r');
  return text;
}

// The captions' order is the tab order, and it matches the order of the texts array below.
const char* const kCaptions[] = {"目的", "操作", "解説", "履歴", "使用条件", "感謝"};

const char* const kRules =
    R"(　赤鬼のRuvakiと青鬼のSendoruが、たて7マス、よこ7マスの盤の上で戦います。先手はRuvakiです。Ruvakiは左上の角から、Sendoruは右下の角から始めます。

　二人は交互にサイコロを振り、出た目の数だけ行動します。一回の行動は、次の二つのうちのどちらかです。

　移動：上下左右どれかの隣のマスへ進みます。そのマスに相手がいるときは、相手を踏んで、その上に乗ります。

　蹴る：相手が上下左右どれかの隣のマスにいるときだけできます。蹴った側はその場に残り、相手は1マス後ろへ下がります。相手が盤の端にいるときも蹴ることはできますが、相手はその場から動きません。

　自分の番が来たときに相手に踏まれている（相手が上に乗っている）側は、動くことができず、番を相手に渡します。

　持ち点は、どちらも12点から始まります。相手を踏むと2点、蹴ると1点を、相手から自分へ移します。先に持ち点がなくなった方の負けです。)";

const char* const kOperation =
    R"(　ウィンドウ右上の「勝負」ボタン（緑の▶、またはメニュー「ゲーム」の「勝負」、Ctrl+T）でゲームが始まります。サイコロが振られ、出た目の数だけ行動できます。

　隣のマスが空いていれば、そのマスをクリックするとそこへ移動します。相手のいるマスをクリックしたときの動きは「速蹴り」によって変わります。
　　「速蹴り」が切のとき：「踏む」と「蹴る」のポップアップメニューが出ますので、どちらかを選びます。
　　「速蹴り」が入のとき：クリックするとすぐに踏みます。Ctrlキーを押しながらのクリック（または右クリック）で蹴ります。
　「速蹴り」は、メニュー「ゲーム」の「速蹴り」にチェックを付けると入になります。

　メニュー「ゲーム」の「先手」と「後手」、またはウィンドウ左下と右下のアイコンのクリックで、それぞれの手番のプレーヤーを変えられます。選べるプレーヤーは対戦設定によって変わります。「交替」は先手と後手のプレーヤーを入れ替えます。
　「起動時」では、アプリケーションを起動したときのプレーヤー（「人間が先手」「Macが先手」「人間対人間」と、Macの強さ「弱Mac」「並Mac」「強Mac」）を決めます。対戦設定が有効なときは、人間は対戦設定のメインプレーヤーになります。
　「対戦設定...」で対戦設定ウィンドウを、「対戦成績...」で対戦成績ウィンドウを開きます。対戦成績は、対戦設定が有効なときだけ表示されます。「効果音」では効果音の音量を選びます（「消音」で音が出なくなります）。
　ウィンドウ左上のボタン（赤い■、またはメニュー「ファイル」の「終了」、Ctrl+Q）でアプリケーションを終了します。

――――――――――――――――――――――――
【対戦設定ウィンドウ】

　チェックボックス「有効」で対戦設定を有効にします。切のときもウィンドウでプレーヤーを登録できますが、ゲームのプレーヤーとして選ぶことはできず、対戦成績も記録されません。

　左上のリストは登録したプレーヤーの一覧です。最初の行はメインプレーヤーで、はじめから登録されています。その下に、追加したプレーヤーが並びます。
　リストでプレーヤーを選んでいないときに「新規」を押すと、プレーヤーを追加します。チェックボックス「削除可」にチェックを付けているときに「削除」を押すと、選んだプレーヤーを削除します。メインプレーヤーは削除できません。
　プレーヤーを選ぶと、名前を書き換えて「変更」を押せば名前を変えられ、ポップアップメニュー「常・出・欠」で状態を変えられます。
　　常：ゲームのプレーヤーメニューに載ります。
　　出：ゲームのプレーヤーメニューに載り、アプリケーションを終了すると「欠」になります。
　　欠：ゲームのプレーヤーメニューに載りません。
　メインプレーヤーの状態は変えられず、「常」として扱われます。
　「↑」と「↓」で、選んだプレーヤーをリストの上と下へ動かします。リストの順がゲームのプレーヤーメニューの順になります。メインプレーヤーは最初の行から動きません。

　プレーヤーを選ぶと、ウィンドウの下の部分にそのプレーヤーの対戦成績が表示されます。「ゲーム」の欄はこのゲームでは使いません。「引分」の欄はいつも0です。「削除可」にチェックを付けているときに「削除」を押すと選んだ成績を、「全削除」を押すと表示されているすべての成績を削除します。プレーヤーを削除すると、そのプレーヤーの成績もすべて削除されます。
　先手と後手に同じプレーヤーを選ぶこともできますが、その対戦の成績は成績の一覧には表示されません。
――――――――――――――――――――――――)";

const char* const kCommentary =
    R"(　このゲームは運の勝負です。勝ち負けの多くはサイコロの目で決まります。コンピュータ側には「弱Mac」「並Mac」「強Mac」の三つの強さがありますが、強さより運がものをいうことがよくあります。

　対戦設定では、プレーヤーを登録して、プレーヤーごとに対戦成績を残せます。登録できる人数に上限はありませんが、数人で使うことを考えて作ってあります。大勢登録すると、動きが遅くなることがあります。

　対戦成績ウィンドウの先手と後手の勝率は、端数を丸めているため、足してもちょうど100％にならないことがあります。

　題名は「るばきせんどる」と読みます。名目上は二匹の鬼の名前で、特に意味はありません。

2026.12.14　卯月つむぎ（Quillbyte）)";

const char* const kHistory = R"(2013.04.06　10.0.0
　　　　　効果音とデザインを調整しました。
2013.03.15　1.2.3
　　　　　メニューの名前を変えました。
　　　　　効果音と内部の処理を調整しました。
2004.01.21　1.2.2
　　　　　対戦成績ウィンドウの状態を保存するようにしました。
　　　　　内部の処理を調整しました。
2002.12.04　1.2.1
　　　　　効果音を付けました。
　　　　　タイミングと内部の処理を調整しました。
2002.11.06　1.2.0
　　　　　対戦設定を付けました。
　　　　　タイミングと内部の処理を調整しました。
2002.04.29　1.1.0
　　　　　速蹴り、Macの思考ルーチン、効果音を付けました。
　　　　　動作の細かいところを直しました。
2001.05.13　1.0.0
　　　　　最初の版です。)";

const char* const kTerms =
    R"(　このゲームはフリーウェアです。コピーや配布は自由ですが、内容を変更することはできません。そのほかは、フリーウェアの一般的な決まりに従ってください。

　ネットワークへのアップロードやCD-ROMへの収録など、どのような媒体でも、作者の了解なしに自由に配布してかまいません。)";

const char* const kThanks = R"(　このゲームは、次のものを使って作りました。
Qt 6.4（Widgets） / The Qt Company
SDL 2.26 / libsdl.org
GCC 12 / GNU Project
CMake 3.25 / Kitware
GoogleTest 1.12 / Google
gen_assets 10.0.0（QPainterの絵と合成音） / Quillbyte

Linuxのデスクトップパソコン)";

}  // namespace

void HelpWindow::Layout() {
  SetTitle("RuvakiSendoruの説明");
  SetSize(400, 370);
  SetFrame(DocumentFrame);
  SetPlacement(1);
  SetHasBackColor(true);
  SetBackColor(Color{255, 255, 255});
  SetCloseButton(true);
  SetMinimizeButton(true);
  SetMaximizeButton(false);
  SetResizeable(false);
}

void HelpWindow::CreateControls() { _CreateControls0(); }

void HelpWindow::_CreateControls0() {
  auto panel = std::make_shared<TabPanel>();
  AddControl(panel, "TabPanel1");
  panel->SetTextSize(9);
  // The panel covers the 400 by 370 window, starting one pixel down.
  panel->SetBounds(0, 1, 400, 369);
  for (const char* caption : kCaptions) panel->AddTab(caption);
  // The first tab, 目的, is the one shown when the window opens.
  panel->SetValue(0);

  // Created from the last tab to the first, each on the panel of its own number.
  const char* const texts[] = {kRules, kOperation, kCommentary, kHistory, kTerms, kThanks};
  // EditField n holds texts[n - 1] and sits on panel n - 1, so EditField1 has the rules on tab 0
  // and EditField6 has the thanks on tab 5.
  for (int n = 6; n >= 1; --n) {
    auto area = std::make_shared<TextArea>();
    AddControl(area, "EditField" + std::to_string(n));
    area->SetTextSize(12);
    area->SetBounds(6, 23, 388, 342);
    area->SetReadOnly(true);
    // The text is converted here, so the constants above keep their LF line breaks.
    area->SetText(WithCR(texts[n - 1]));
    panel->PlaceOnPanel(area, n - 1);
  }
}

// Each accessor finds its control again by the name given in _CreateControls0 and dereferences the
// result.
TabPanel& HelpWindow::TabPanel1() { return *FindControlAs<TabPanel>("TabPanel1"); }
TextArea& HelpWindow::EditField6() { return *FindControlAs<TextArea>("EditField6"); }
TextArea& HelpWindow::EditField5() { return *FindControlAs<TextArea>("EditField5"); }
TextArea& HelpWindow::EditField4() { return *FindControlAs<TextArea>("EditField4"); }
TextArea& HelpWindow::EditField3() { return *FindControlAs<TextArea>("EditField3"); }
TextArea& HelpWindow::EditField2() { return *FindControlAs<TextArea>("EditField2"); }
TextArea& HelpWindow::EditField1() { return *FindControlAs<TextArea>("EditField1"); }

void HelpWindow::AddMenuHandlers() {
  // Only the close item is handled here, and the lambda forwards it to _FileClose_Action.
  AddMenuHandler("FileClose", std::function<bool()>([this] { return _FileClose_Action(); }));
}

void HelpWindow::Event_EnableMenuItems() {
  // The item is enabled at every enabling pass while this window is in front; nothing happens when
  // the menu bar has no such item.
  if (auto item = FileClose()) item->SetEnabled(true);
}

// The close is reported as not handled; nothing else handles "閉じる", so nothing follows.
bool HelpWindow::_FileClose_Action() {
  Close();
  return false;
}

// An open Help window is reused, so repeated Help choices bring up the same window.
std::shared_ptr<class HelpWindow> HelpWindow() {
  if (auto open = FindOpenWindow<class HelpWindow>()) return open;
  auto w = std::make_shared<class HelpWindow>();
  // Construct builds the window and its controls before it is returned, and _HelpApp_Action then
  // shows it.
  w->Construct();
  return w;
}
