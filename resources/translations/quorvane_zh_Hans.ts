<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Quorvane</name>
    <message>
        <source>Check for Updates…</source>
        <translation>检查更新…</translation>
    </message>
    <message>
        <source>Quit Quorvane</source>
        <translation>退出 Quorvane</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Copy Paths from Clipboard</source>
        <translation>从剪贴板复制路径</translation>
    </message>
    <message>
        <source>Pick Files and Copy Paths…</source>
        <translation>选择文件并复制路径…</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Timer</source>
        <translation>定时</translation>
    </message>
    <message>
        <source>Workload</source>
        <translation>负载</translation>
    </message>
    <message>
        <source>Focus</source>
        <translation>专注</translation>
    </message>
    <message>
        <source>Disk</source>
        <translation>磁盘</translation>
    </message>
    <message>
        <source>Sleep blockers</source>
        <translation>睡眠阻止项</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Banners</source>
        <translation>横幅</translation>
    </message>
    <message>
        <source>Buttons</source>
        <translation>按钮</translation>
    </message>
    <message>
        <source>Status dots</source>
        <translation>状态点</translation>
    </message>
    <message>
        <source>Cards</source>
        <translation>卡片</translation>
    </message>
    <message>
        <source>Glass</source>
        <translation>玻璃</translation>
    </message>
    <message>
        <source>Keep awake</source>
        <translation>保持唤醒</translation>
    </message>
    <message>
        <source>Restore Sleep</source>
        <translation>恢复睡眠</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>A living read on the Mac — energy, heat and every core, measured</source>
        <translation>Mac 的实时读数——能耗、温度与每个核心，一一测量</translation>
    </message>
    <message>
        <source>Lid close sleeps normally</source>
        <translation>合盖时正常睡眠</translation>
    </message>
    <message>
        <source>Sleep returns when the timer ends</source>
        <translation>计时结束后恢复睡眠</translation>
    </message>
    <message>
        <source>Sleep is disabled until you restore it</source>
        <translation>睡眠已停用，直到你恢复它</translation>
    </message>
    <message>
        <source>Measured with libproc — memory, CPU and core scheduling in one place</source>
        <translation>以 libproc 测量——内存、CPU 与核心调度尽在一处</translation>
    </message>
    <message>
        <source>Hide sends an app away; Block adds a challenge; Vault moves the bundle</source>
        <translation>隐藏会把应用移开；阻止会加上挑战；保险库会移走应用包</translation>
    </message>
    <message>
        <source>Read-only scan — only rebuildable caches can be deleted</source>
        <translation>只读扫描——只能删除可重建的缓存</translation>
    </message>
    <message>
        <source>Assertions belong to the process that took them</source>
        <translation>断言属于创建它们的进程</translation>
    </message>
    <message>
        <source>Helper, startup and Nuclear — how Quorvane runs on this Mac</source>
        <translation>助手、启动与 Nuclear——Quorvane 在这台 Mac 上如何运行</translation>
    </message>
    <message>
        <source>Stop keeping the dashboard in front</source>
        <translation>不再让仪表盘保持在最前</translation>
    </message>
    <message>
        <source>Unpin dashboard</source>
        <translation>取消固定仪表盘</translation>
    </message>
    <message>
        <source>Keep the dashboard in front of other apps</source>
        <translation>让仪表盘保持在其他应用之前</translation>
    </message>
    <message>
        <source>Pin dashboard on top</source>
        <translation>将仪表盘固定在最上层</translation>
    </message>
    <message>
        <source>How Workload works</source>
        <translation>Workload 如何运作</translation>
    </message>
    <message>
        <source>Workload settings</source>
        <translation>Workload 设置</translation>
    </message>
    <message>
        <source>Helper connected</source>
        <translation>助手已连接</translation>
    </message>
    <message>
        <source>Helper unavailable</source>
        <translation>助手不可用</translation>
    </message>
    <message>
        <source>Send feedback</source>
        <translation>发送反馈</translation>
    </message>
    <message>
        <source>Quorvane</source>
        <translation>Quorvane</translation>
    </message>
</context>
</TS>
