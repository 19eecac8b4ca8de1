// The settings popover: host tempo (sent when the slider is let go), the
// ordered list of preferred output devices, the virtual-microphone section and
// a plug-in rescan. Every setting lives in the engine; the menu keeps only the
// tempo slider's value. Each time it is shown it reads the engine's tempo once
// and re-reads the priority list. Main thread only.
#pragma once

#include <QCoroTask>
#include "kit/LWSurface.h"

#include <QWidget>

#include <memory>
#include <optional>

class ApiClient;
class LWPlainButton;
class LWText;
class QMenu;
class QSlider;
class QToolButton;
class QVBoxLayout;
class SettingsPriorityRow;
struct SettingsMenuRows;
class VirtualMicSetting;

class SettingsMenu : public LWSurface {
    Q_OBJECT
public:
    SettingsMenu(ApiClient& client, double bpm, QWidget* parent = nullptr);
    ~SettingsMenu() override;

    double bpm() const { return m_bpm; }
    // "<whole-number part> BPM" for a tempo.
    static QString readoutText(double bpm);

    // The lists the controls send, from the list as it is at the press; none
    // when the press must send nothing.
    static std::optional<QList<QString>> movedUp(QList<QString> list, int position);
    static std::optional<QList<QString>> movedDown(QList<QString> list, int position);
    static std::optional<QList<QString>> removed(QList<QString> list, int position);

    QSlider* tempoSlider() const { return m_slider; }
    LWText* readout() const { return m_readout; }
    QToolButton* addButton() const { return m_add; }
    QMenu* addMenu() const { return m_addMenu; }
    LWPlainButton* rescanButton() const { return m_rescan; }
    VirtualMicSetting* virtualMicSetting() const { return m_virtualMic; }
    // The priority rows as drawn, in list order.
    QList<SettingsPriorityRow*> priorityRows() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBpm(double bpm);
    void rebuildPriorityRows();
    void rebuildAddMenu();
    void moveUp(int position);
    void moveDown(int position);
    void remove(int position);
    QCoro::Task<> readOnShow();
    QCoro::Task<> sendTempo(double bpm);
    QCoro::Task<> sendPriority(QList<QString> uids);

    ApiClient& m_api;
    double m_bpm;
    QSlider* m_slider = nullptr;
    LWText* m_readout = nullptr;
    QToolButton* m_add = nullptr;
    QMenu* m_addMenu = nullptr;
    QVBoxLayout* m_rows = nullptr;
    std::unique_ptr<SettingsMenuRows> m_rowList;
    LWPlainButton* m_rescan = nullptr;
    VirtualMicSetting* m_virtualMic = nullptr;
};
