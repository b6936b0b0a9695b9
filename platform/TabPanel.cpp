/*
 * Wraps a QTabWidget whose pages stay empty: controls placed on a tab keep their own parent and
 * are only shown or hidden, by ShowCurrentPanel, whenever the current tab changes or a control is
 * placed. Placed controls are held weakly, so one destroyed elsewhere is skipped rather than kept
 * alive.
 */
#include "platform/TabPanel.h"

#include <QTabWidget>
#include <QWidget>

static QTabWidget* Tabs(const TabPanel* p) { return static_cast<QTabWidget*>(p->Widget()); }

TabPanel::TabPanel() {
  auto* t = new QTabWidget;
  t->setUsesScrollButtons(true);
  QObject::connect(t, &QTabWidget::currentChanged, Context(), [this] { ShowCurrentPanel(); });
  SetWidget(t);
  ApplyFont();
}

void TabPanel::AddTab(const std::string& caption) {
  auto* t = Tabs(this);
  if (!t) return;
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  t->addTab(page, QString::fromStdString(Literal(caption)));
}

int TabPanel::TabCount() const {
  auto* t = Tabs(this);
  return t ? t->count() : 0;
}

std::string TabPanel::Caption(int tab) const {
  auto* t = Tabs(this);
  if (!t || tab < 0 || tab >= t->count()) return {};
  QString s = t->tabText(tab);
  // Each doubled ampersand in the tab's text is turned back into one before the caption is
  // returned.
  s.replace(QStringLiteral("&&"), QStringLiteral("&"));
  return s.toStdString();
}

int TabPanel::Value() const {
  auto* t = Tabs(this);
  return t ? t->currentIndex() : -1;
}

void TabPanel::SetValue(int tab) {
  auto* t = Tabs(this);
  if (!t || tab < 0 || tab >= t->count()) return;
  t->setCurrentIndex(tab);
}

void TabPanel::PlaceOnPanel(const std::shared_ptr<Control>& control, int tab) {
  if (!control) return;
  placed_.emplace_back(control, tab);
  ShowCurrentPanel();
}

void TabPanel::ShowCurrentPanel() {
  int current = Value();
  for (auto& [weak, tab] : placed_) {
    auto c = weak.lock();
    // Controls that are gone or have no parent widget yet are left alone; each other one shows
    // only on the current tab, and only while its own Visible allows.
    if (!c || !c->Widget() || !c->Widget()->parentWidget()) continue;
    c->Widget()->setVisible(tab == current && c->Visible());
  }
}
