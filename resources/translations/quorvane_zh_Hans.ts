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
        <source>Keep-awake status</source>
        <translation>保持唤醒状态</translation>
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
        <source>%1 app · %2 cores busy</source>
        <translation>%1 个应用 · %2 个核心繁忙</translation>
    </message>
    <message>
        <source>%1 apps · %2 cores busy</source>
        <translation>%1 个应用 · %2 个核心繁忙</translation>
    </message>
    <message>
        <source>Agent rule scope</source>
        <translation>代理规则范围</translation>
    </message>
    <message>
        <source>All %1</source>
        <translation>全部 %1</translation>
    </message>
    <message>
        <source>App</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Ask %1 to quit, then force-quit whatever is left after two seconds.</source>
        <translation>请 %1 退出，两秒后强制结束仍在运行的部分。</translation>
    </message>
    <message>
        <source>Auto — Eco in the background, Full when in front.</source>
        <translation>自动——在后台时为节能，在前台时为全速。</translation>
    </message>
    <message>
        <source>Badge = what macOS is doing. Buttons = the rule you set. Full restores the default scheduler; Boost also asks for the highest latency and throughput QoS tiers. A bare binary follows its launcher app.</source>
        <translation>徽标 = macOS 当前的调度。按钮 = 你设置的规则。全速恢复默认调度器；加速还会请求最高的延迟和吞吐量 QoS 等级。裸二进制跟随启动它的应用。</translation>
    </message>
    <message>
        <source>Boost — Full plus the highest latency and throughput QoS tiers. A stronger hint to the scheduler, still not a P-core pin.</source>
        <translation>加速——全速，外加最高的延迟和吞吐量 QoS 等级。这是给调度器的更强提示，仍不会固定到性能核心。</translation>
    </message>
    <message>
        <source>CPU figures are lifetime averages until the second sample lands; they are labelled rather than passed off as live.</source>
        <translation>在第二次采样完成前，CPU 数值是进程生命周期内的平均值；我们如实标注，而不是当作实时数值。</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Choose Full, Eco, Auto or Default for this session.</source>
        <translation>为此会话选择全速、节能、自动或默认。</translation>
    </message>
    <message>
        <source>Choose Full, Eco, Auto or Default. Default removes the rule and lets macOS schedule normally.</source>
        <translation>选择全速、节能、自动或默认。默认会删除规则，让 macOS 正常调度。</translation>
    </message>
    <message>
        <source>Core rule for %1</source>
        <translation>%1 的核心规则</translation>
    </message>
    <message>
        <source>Core rule for %1, inherited by %2</source>
        <translation>%1 的核心规则，由 %2 继承</translation>
    </message>
    <message>
        <source>Core</source>
        <translation>核心</translation>
    </message>
    <message>
        <source>Current: %1</source>
        <translation>当前：%1</translation>
    </message>
    <message>
        <source>Default — no manual preference. An agent declaration still applies if one exists.</source>
        <translation>默认——没有手动偏好。若代理有声明，该声明仍然生效。</translation>
    </message>
    <message>
        <source>Default — no preference. Remove the rule and let macOS schedule the app normally.</source>
        <translation>默认——没有偏好。删除规则，让 macOS 正常调度此应用。</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Eco — bias this app and its helpers to efficiency cores. Cooler and easier on the battery.</source>
        <translation>节能——让此应用及其辅助进程偏向能效核心。更凉爽，也更省电。</translation>
    </message>
    <message>
        <source>FROZEN</source>
        <translation>已冻结</translation>
    </message>
    <message>
        <source>Finish freeze</source>
        <translation>完成冻结</translation>
    </message>
    <message>
        <source>Freeze %1</source>
        <translation>冻结 %1</translation>
    </message>
    <message>
        <source>Freeze %1?</source>
        <translation>冻结 %1？</translation>
    </message>
    <message>
        <source>Freeze is experimental for large GUI apps. Every process in %1 — including child processes such as shells and helpers — gets SIGSTOP. An app that holds a shared resource can wedge while frozen, and a big app can take seconds to wake. Unfreeze resumes the whole tree; if it stays unresponsive, use Kill.</source>
        <translation>对大型图形应用而言，冻结仍属实验功能。%1 中的每个进程（包括 shell 和辅助程序等子进程）都会收到 SIGSTOP。持有共享资源的应用在冻结期间可能卡住，大型应用唤醒可能需要数秒。解冻会恢复整个进程树；如果仍无响应，请使用“结束”。</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>冻结</translation>
    </message>
    <message>
        <source>Full — use the normal macOS scheduler. macOS cannot pin an app to performance cores.</source>
        <translation>全速——使用 macOS 的常规调度器。macOS 无法把应用固定到性能核心。</translation>
    </message>
    <message>
        <source>Holding a wake lease</source>
        <translation>持有唤醒租约</translation>
    </message>
    <message>
        <source>Kill %1</source>
        <translation>结束 %1</translation>
    </message>
    <message>
        <source>Kill %1?</source>
        <translation>结束 %1？</translation>
    </message>
    <message>
        <source>Kill</source>
        <translation>结束</translation>
    </message>
    <message>
        <source>Kill…</source>
        <translation>结束…</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>内存</translation>
    </message>
    <message>
        <source>New to Workload?</source>
        <translation>初次使用负载？</translation>
    </message>
    <message>
        <source>No apps match.</source>
        <translation>没有匹配的应用。</translation>
    </message>
    <message>
        <source>Pause %1 and all its child processes. CPU stops; memory stays.</source>
        <translation>暂停 %1 及其所有子进程。CPU 停止，内存保留。</translation>
    </message>
    <message>
        <source>Procs</source>
        <translation>进程</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>项目</translation>
    </message>
    <message>
        <source>Refresh sample</source>
        <translation>刷新采样</translation>
    </message>
    <message>
        <source>Refresh workload sample</source>
        <translation>刷新负载采样</translation>
    </message>
    <message>
        <source>Resume %1 and its whole process tree.</source>
        <translation>恢复 %1 及其整个进程树。</translation>
    </message>
    <message>
        <source>Resume every frozen app at once.</source>
        <translation>立即恢复所有已冻结的应用。</translation>
    </message>
    <message>
        <source>Sampling…</source>
        <translation>正在采样…</translation>
    </message>
    <message>
        <source>Search apps, bundle IDs, projects or sources</source>
        <translation>搜索应用、包标识符、项目或来源</translation>
    </message>
    <message>
        <source>Sends SIGTERM first so %1 can quit cleanly, then SIGKILLs anything still running after two seconds. Unsaved work can be lost.</source>
        <translation>先发送 SIGTERM，让 %1 正常退出；两秒后对仍在运行的部分发送 SIGKILL。未保存的工作可能丢失。</translation>
    </message>
    <message>
        <source>Set Auto for %1</source>
        <translation>将 %1 设为自动</translation>
    </message>
    <message>
        <source>Set Boost for %1</source>
        <translation>将 %1 设为加速</translation>
    </message>
    <message>
        <source>Set Default for %1</source>
        <translation>将 %1 设为默认</translation>
    </message>
    <message>
        <source>Set Eco for %1</source>
        <translation>将 %1 设为节能</translation>
    </message>
    <message>
        <source>Set Full for %1</source>
        <translation>将 %1 设为全速</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>The Core column has two parts: the badge is what macOS is doing right now, the buttons are the rule you set. A row that says “follows Orca” is a bare binary — it inherits the rule of the app that launched it. Agent rows are terminal sessions with a Project and a Source app; Auto follows the source app being frontmost. Freeze pauses CPU, not memory. Kill is the only destructive action.</source>
        <translation>核心列分为两部分：徽标是 macOS 当前的调度，按钮是你设置的规则。显示“follows Orca”的行是裸二进制，它继承启动它的应用的规则。代理行是带有项目和来源应用的终端会话；自动模式跟随来源应用是否在最前。冻结暂停的是 CPU，而不是内存。结束是唯一具有破坏性的操作。</translation>
    </message>
    <message>
        <source>The badge says what macOS is doing; the buttons say what you asked for. Freeze pauses an app without closing it, and Kill quits it. A row marked agent is a Claude Code, Codex or OpenCode session; Project is its folder and Source is the app that launched it. Open the ? guide for a picture-and-legend version.</source>
        <translation>徽标显示 macOS 正在做什么；按钮显示你的要求。冻结会暂停应用而不关闭它，结束则会退出它。标有“代理”的行是 Claude Code、Codex 或 OpenCode 会话；项目是它的文件夹，来源是启动它的应用。打开 ? 指南可查看图文说明。</translation>
    </message>
    <message>
        <source>This is a bare binary; it follows %1. Choose a rule here to steer that app and its session.</source>
        <translation>这是一个裸二进制，它跟随 %1。在此选择规则即可调整该应用及其会话。</translation>
    </message>
    <message>
        <source>This project</source>
        <translation>此项目</translation>
    </message>
    <message>
        <source>This session</source>
        <translation>此会话</translation>
    </message>
    <message>
        <source>Unfreeze %1</source>
        <translation>解冻 %1</translation>
    </message>
    <message>
        <source>Unfreeze All (%1)</source>
        <translation>全部解冻（%1）</translation>
    </message>
    <message>
        <source>Unfreeze All</source>
        <translation>全部解冻</translation>
    </message>
    <message>
        <source>Unfreeze</source>
        <translation>解冻</translation>
    </message>
    <message>
        <source>What the kernel says right now. “partial” means the app's helpers have mixed priorities.</source>
        <translation>内核此刻报告的状态。“partial”表示应用的辅助进程优先级不一。</translation>
    </message>
    <message>
        <source>agent</source>
        <translation>代理</translation>
    </message>
    <message>
        <source>bin</source>
        <translation>二进制</translation>
    </message>
    <message>
        <source>not running</source>
        <translation>未运行</translation>
    </message>
    <message>
        <source>partial stop</source>
        <translation>部分停止</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>运行中</translation>
    </message>
    <message>
        <source>Waiting for you</source>
        <translation>等待你的操作</translation>
    </message>
    <message>
        <source>Waiting for local work</source>
        <translation>等待本地任务</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>By RAM</source>
        <translation>按内存</translation>
    </message>
    <message>
        <source>By CPU</source>
        <translation>按 CPU</translation>
    </message>
    <message>
        <source>By rule</source>
        <translation>按规则</translation>
    </message>
    <message>
        <source>Largest memory footprint first.</source>
        <translation>内存占用最大的排在最前。</translation>
    </message>
    <message>
        <source>Busiest app first.</source>
        <translation>最繁忙的应用排在最前。</translation>
    </message>
    <message>
        <source>Grouped by the rule you set, not the live badge: Auto → Eco → Full → Boost → Default. A binary follows the rule of the app that launched it.</source>
        <translation>按你设置的规则分组，而不是按实时徽标：自动 → 节能 → 全速 → 加速 → 默认。二进制跟随启动它的应用的规则。</translation>
    </message>
    <message>
        <source>Frozen in Quorvane</source>
        <translation>已在 Quorvane 中冻结</translation>
    </message>
    <message>
        <source>Unfreeze to use it again.</source>
        <translation>解冻后即可再次使用。</translation>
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
        <translation>隐藏会把应用移开；拦截会加上挑战；保险库会移走应用包</translation>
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
        <translation>负载如何运作</translation>
    </message>
    <message>
        <source>Workload settings</source>
        <translation>负载设置</translation>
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
    <message>
        <source>A living read on the Mac — energy, heat and every core, measured</source>
        <translation>Mac 的实时读数——能耗、温度与每个核心，皆为实测</translation>
    </message>
    <message>
        <source>Unfreeze this app and melt the ice</source>
        <translation>解冻此应用并融化冰层</translation>
    </message>
    <message>
        <source>Welcome to Quorvane</source>
        <translation>欢迎使用 Quorvane</translation>
    </message>
    <message>
        <source>A minute of setup. Everything can be changed later.</source>
        <translation>只需一分钟设置，之后都可以更改。</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Start Using Quorvane</source>
        <translation>开始使用 Quorvane</translation>
    </message>
    <message>
        <source>First, how should the app talk to you?</source>
        <translation>首先，应用该怎样和你说话？</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>The app follows macOS unless you choose otherwise. A new choice applies the next time the app launches.</source>
        <translation>除非你另行选择，应用会跟随 macOS。新的选择在下次启动应用时生效。</translation>
    </message>
    <message>
        <source>Explanation style</source>
        <translation>说明风格</translation>
    </message>
    <message>
        <source>Simple keeps labels short and uses a legend. Technical explains the scheduler and the kernel readings.</source>
        <translation>简洁：标签简短，附带图例。技术：讲解调度器和内核读数。</translation>
    </message>
    <message>
        <source>System</source>
        <translation>跟随系统</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>Simple</source>
        <translation>简洁</translation>
    </message>
    <message>
        <source>Technical</source>
        <translation>技术</translation>
    </message>
    <message>
        <source>One privileged helper</source>
        <translation>一个特权助手</translation>
    </message>
    <message>
        <source>macOS only lets a root-owned helper turn sleep off. Installing it asks for an administrator password once and writes a narrow sudoers rule for `pmset` and `shutdown`.</source>
        <translation>macOS 只允许 root 所有的助手关闭睡眠。安装时会请求一次管理员密码，并为 `pmset` 和 `shutdown` 写入一条范围很窄的 sudoers 规则。</translation>
    </message>
    <message>
        <source>Helper is running</source>
        <translation>助手正在运行</translation>
    </message>
    <message>
        <source>Helper is not installed yet</source>
        <translation>助手尚未安装</translation>
    </message>
    <message>
        <source>Without it, starting a session cannot change sleep. The timer, Workload and Disk still work.</source>
        <translation>没有它，开始会话无法更改睡眠。定时、负载和磁盘仍可使用。</translation>
    </message>
    <message>
        <source>Reinstall</source>
        <translation>重新安装</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>安装</translation>
    </message>
    <message>
        <source>You can install it later from Settings → Privileged helper.</source>
        <translation>你也可以稍后在“设置 → 特权助手”中安装。</translation>
    </message>
    <message>
        <source>The four things this app does</source>
        <translation>这个应用做的四件事</translation>
    </message>
    <message>
        <source>Focus &amp; Disk</source>
        <translation>专注与磁盘</translation>
    </message>
    <message>
        <source>A living read on the Mac: energy, heat, every core, and whether sleep is currently held.</source>
        <translation>Mac 的实时读数：能耗、温度、每个核心，以及睡眠当前是否被阻止。</translation>
    </message>
    <message>
        <source>Keep the Mac awake with the lid closed for 30 minutes, 1 hour, or forever. Restore Sleep is the only action that gives sleep back.</source>
        <translation>合上盖子也让 Mac 保持唤醒 30 分钟、1 小时或一直保持。只有“恢复睡眠”会把睡眠交还。</translation>
    </message>
    <message>
        <source>One table for RAM, CPU, Eco/Full, freeze and kill — plus the agent sessions Orca and your terminal spawn.</source>
        <translation>一张表管理内存、CPU、Eco/Full、冻结和结束——还有 Orca 和你的终端启动的代理会话。</translation>
    </message>
    <message>
        <source>Hide or block distracting apps, vault the bundle, and see what rebuildable caches are using disk space.</source>
        <translation>隐藏或拦截让人分心的应用，把应用包移入保险库，并查看可重建的缓存占用了多少磁盘空间。</translation>
    </message>
    <message>
        <source>The ? button in Workload opens a guide written for the style you chose.</source>
        <translation>负载中的 ? 按钮会打开按你所选风格写的指南。</translation>
    </message>
    <message>
        <source>You can replay this tour from Settings.</source>
        <translation>你可以在设置中重新查看这段导览。</translation>
    </message>
    <message>
        <source>What's new</source>
        <translation>新功能</translation>
    </message>
    <message>
        <source>A quick tour of Quorvane</source>
        <translation>Quorvane 快速导览</translation>
    </message>
    <message>
        <source>Start exploring</source>
        <translation>开始探索</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>反馈</translation>
    </message>
    <message>
        <source>One living read on the Mac: energy, heat, every core, and whether sleep is currently held. Everything on it is measured, not assumed.</source>
        <translation>Mac 的一份实时读数：能耗、温度、每个核心，以及睡眠当前是否被阻止。上面的一切都是实测，而非推测。</translation>
    </message>
    <message>
        <source>One table for memory, CPU, Eco/Full core routing, freeze and kill — plus the agent sessions Orca and your terminal spawn. Routing lives in Workload's Core column today.</source>
        <translation>一张表管理内存、CPU、Eco/Full 核心分配、冻结和结束——还有 Orca 和你的终端启动的代理会话。核心分配目前在负载的“核心”列。</translation>
    </message>
    <message>
        <source>Send feedback sits at the bottom of the sidebar, and again in Settings → About. Bug reports are posted publicly on GitHub Issues; ideas and praise stay private, with optional diagnostics you can inspect before sending.</source>
        <translation>“发送反馈”在侧边栏底部，也在“设置 → 关于”中。错误报告会公开发布到 GitHub Issues；想法和称赞保持私密，可附带发送前可查看的诊断信息。</translation>
    </message>
    <message>
        <source>left</source>
        <translation>剩余</translation>
    </message>
    <message>
        <source>forever</source>
        <translation>永久</translation>
    </message>
    <message>
        <source>ready</source>
        <translation>就绪</translation>
    </message>
    <message>
        <source>Session %1</source>
        <translation>会话 %1</translation>
    </message>
    <message>
        <source>30 minutes</source>
        <translation>30 分钟</translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation>1 小时</translation>
    </message>
    <message>
        <source>2 hours</source>
        <translation>2 小时</translation>
    </message>
    <message>
        <source>4 hours</source>
        <translation>4 小时</translation>
    </message>
    <message>
        <source>Helper not reachable: %1. Sleep changes will fail until it is installed or repaired.</source>
        <translation>无法连接助手：%1。在安装或修复之前，更改睡眠设置都会失败。</translation>
    </message>
    <message>
        <source>On charger</source>
        <translation>正在充电</translation>
    </message>
    <message>
        <source>On battery</source>
        <translation>使用电池</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>开</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
    <message>
        <source>Low Motion in Low Power Mode</source>
        <translation>低电量模式下减少动效</translation>
    </message>
    <message>
        <source>Turns off glass blur and spring animations in this app while macOS Low Power Mode is on.</source>
        <translation>macOS 低电量模式开启时，关闭本应用的玻璃模糊和弹簧动画。</translation>
    </message>
    <message>
        <source>Keep display awake</source>
        <translation>保持显示器唤醒</translation>
    </message>
    <message>
        <source>Holds a display assertion while a session is active.</source>
        <translation>会话进行期间保持显示器断言。</translation>
    </message>
    <message>
        <source>Battery protection (≤2%)</source>
        <translation>电池保护（≤2%）</translation>
    </message>
    <message>
        <source>Restores sleep automatically so macOS can shut down cleanly.</source>
        <translation>自动恢复睡眠，让 macOS 能正常关机。</translation>
    </message>
    <message>
        <source>Force sleep at ≤2%</source>
        <translation>电量 ≤2% 时强制睡眠</translation>
    </message>
    <message>
        <source>Sleep immediately at critical battery, even with the lid open.</source>
        <translation>电量危急时立即睡眠，即使未合盖。</translation>
    </message>
    <message>
        <source>One-minute grace</source>
        <translation>一分钟宽限</translation>
    </message>
    <message>
        <source>Wait 60 seconds for a charger before the forced sleep.</source>
        <translation>强制睡眠前等待 60 秒，以便接上充电器。</translation>
    </message>
    <message>
        <source>Low-battery notifications</source>
        <translation>低电量通知</translation>
    </message>
    <message>
        <source>Reminders while a session is active. Allow Quorvane in System Settings → Notifications.</source>
        <translation>会话进行期间发送提醒。请在“系统设置 → 通知”中允许 Quorvane。</translation>
    </message>
    <message>
        <source>Send a low-battery reminder at %1%.</source>
        <translation>电量为 %1% 时发送低电量提醒。</translation>
    </message>
    <message>
        <source>Notify at %1 percent</source>
        <translation>在电量百分之 %1 时通知</translation>
    </message>
    <message>
        <source>Starting…</source>
        <translation>正在启动…</translation>
    </message>
    <message>
        <source>Lid open — no action</source>
        <translation>盖子已打开——不采取措施</translation>
    </message>
    <message>
        <source>Active while this session keeps the Mac awake.</source>
        <translation>在本会话保持 Mac 唤醒期间生效。</translation>
    </message>
    <message>
        <source>Start a session to use it in a bag.</source>
        <translation>开始一个会话，即可在背包中使用。</translation>
    </message>
    <message>
        <source>Start a session</source>
        <translation>开始会话</translation>
    </message>
    <message>
        <source>Forever</source>
        <translation>永久</translation>
    </message>
    <message>
        <source>Cancel timer and restore sleep</source>
        <translation>取消计时并恢复睡眠</translation>
    </message>
    <message>
        <source>Sessions persist in config.json; a crash or relaunch resumes them. Restore Sleep is the only action that re-enables sleep.</source>
        <translation>会话保存在 config.json 中；崩溃或重新启动后会继续。“恢复睡眠”是唯一重新启用睡眠的操作。</translation>
    </message>
    <message>
        <source>Low Power Mode</source>
        <translation>低电量模式</translation>
    </message>
    <message>
        <source>Read-only here — the toggle lives in System Settings → Battery.</source>
        <translation>此处只读——开关位于“系统设置 → 电池”。</translation>
    </message>
    <message>
        <source>Low Motion is active — glass blur and spring animations are off.</source>
        <translation>减少动效已开启——玻璃模糊和弹簧动画已关闭。</translation>
    </message>
    <message>
        <source>Power protection</source>
        <translation>电源保护</translation>
    </message>
    <message>
        <source>Available when Force sleep is on.</source>
        <translation>开启强制睡眠后可用。</translation>
    </message>
    <message>
        <source>Warn me at</source>
        <translation>提醒电量</translation>
    </message>
    <message>
        <source>The 2% critical alert is always sent. Its wording follows the protections above.</source>
        <translation>2% 的危急警报总会发送，其措辞取决于上面的保护设置。</translation>
    </message>
    <message>
        <source>Backpack Mode</source>
        <translation>背包模式</translation>
    </message>
    <message>
        <source>EXPERIMENTAL</source>
        <translation>实验性</translation>
    </message>
    <message>
        <source>For a Mac in a bag: while the lid is closed, it lowers priority on the heaviest apps. Auto-pause is experimental — a paused app can take seconds to wake, so lower priority is the safe default.</source>
        <translation>适用于放在包里的 Mac：合盖时，降低最耗资源的应用的优先级。自动暂停是实验性功能——被暂停的应用可能需要数秒才能唤醒，因此降低优先级是稳妥的默认选择。</translation>
    </message>
    <message>
        <source>Pause apps automatically</source>
        <translation>自动暂停应用</translation>
    </message>
    <message>
        <source>Advanced…</source>
        <translation>高级…</translation>
    </message>
    <message>
        <source>Enable experimental auto-pause?</source>
        <translation>启用实验性的自动暂停？</translation>
    </message>
    <message>
        <source>A paused large app can take seconds to wake and may hold a shared resource. Apps over 1 GB, input methods, terminals, IDEs, Orca, Vadero and agent harnesses stay protected unless you change the advanced settings.</source>
        <translation>被暂停的大型应用可能需要数秒才能唤醒，并可能占用共享资源。除非你更改高级设置，否则超过 1 GB 的应用、输入法、终端、IDE、Orca、Vadero 和智能体工具都会受到保护。</translation>
    </message>
    <message>
        <source>Enable Auto-Pause</source>
        <translation>启用自动暂停</translation>
    </message>
    <message>
        <source>Lenient</source>
        <translation>宽松</translation>
    </message>
    <message>
        <source>Moderate</source>
        <translation>适中</translation>
    </message>
    <message>
        <source>Aggressive</source>
        <translation>积极</translation>
    </message>
    <message>
        <source>Acts only when the Mac is already hot. Least intrusive, warmest bag.</source>
        <translation>仅在 Mac 已经发热时才行动。干扰最少，包内最热。</translation>
    </message>
    <message>
        <source>Acts at the first sustained thermal warning. A sensible default.</source>
        <translation>在首次持续的过热警告时行动。合理的默认选择。</translation>
    </message>
    <message>
        <source>Acts early and freezes more. Coolest bag, most apps paused.</source>
        <translation>提早行动并暂停更多应用。包内最凉，暂停的应用最多。</translation>
    </message>
    <message>
        <source>%1 it by passing a %2 challenge.</source>
        <translation>通过%2挑战即可%1。</translation>
    </message>
    <message>
        <source>math</source>
        <translation>算术</translation>
    </message>
    <message>
        <source>wait</source>
        <translation>等待</translation>
    </message>
    <message>
        <source>type</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Solve every problem. A wrong answer keeps the app closed.</source>
        <translation>解出每一道题。答错一题，该应用就保持关闭。</translation>
    </message>
    <message>
        <source>The app stays closed until the wait is over.</source>
        <translation>等待结束前，该应用保持关闭。</translation>
    </message>
    <message>
        <source>Type the passage exactly, punctuation included.</source>
        <translation>请准确输入这段文字，标点也要一致。</translation>
    </message>
    <message>
        <source>%1 =</source>
        <translation>%1 =</translation>
    </message>
    <message>
        <source>Answer</source>
        <translation>答案</translation>
    </message>
    <message>
        <source>Available in %1s</source>
        <translation>%1 秒后可用</translation>
    </message>
    <message>
        <source>Wait %1s</source>
        <translation>等待 %1 秒</translation>
    </message>
    <message>
        <source>Ready.</source>
        <translation>就绪。</translation>
    </message>
    <message>
        <source>Type the passage exactly</source>
        <translation>请准确输入这段文字</translation>
    </message>
    <message>
        <source>Give up</source>
        <translation>放弃</translation>
    </message>
    <message>
        <source>Friction, not a lock. Giving up leaves the app blocked.</source>
        <translation>这是阻力，不是锁。放弃后该应用仍被拦截。</translation>
    </message>
    <message>
        <source>Why is this Mac awake?</source>
        <translation>这台 Mac 为什么保持唤醒？</translation>
    </message>
    <message>
        <source>Last 50 decisions, newest first.</source>
        <translation>最近 50 条决策，最新的在前。</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>No decisions recorded yet.</source>
        <translation>尚未记录任何决策。</translation>
    </message>
    <message>
        <source>%1 active assertion</source>
        <translation>%1 个活动断言</translation>
    </message>
    <message>
        <source>%1 active assertions</source>
        <translation>%1 个活动断言</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>进程</translation>
    </message>
    <message>
        <source>Held</source>
        <translation>持续时间</translation>
    </message>
    <message>
        <source>No process is blocking sleep.</source>
        <translation>没有进程阻止睡眠。</translation>
    </message>
    <message>
        <source>pid %1</source>
        <translation>pid %1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>system</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>Updated %1</source>
        <translation>更新于 %1</translation>
    </message>
    <message>
        <source>An assertion belongs to the process that took it. macOS offers no API to release someone else's assertion, so this list is strictly read-only except for asking the holder to stop. System daemons are labelled and never actioned.</source>
        <translation>断言归创建它的进程所有。macOS 不提供释放其他进程断言的 API，因此除了请求持有者停止之外，此列表严格只读。系统守护进程会被标注，且从不对其操作。</translation>
    </message>
    <message>
        <source>Stop caffeinate?</source>
        <translation>停止 caffeinate？</translation>
    </message>
    <message>
        <source>Sends SIGTERM to caffeinate. It cannot refuse, but any process that relied on it may let the Mac sleep.</source>
        <translation>向 caffeinate 发送 SIGTERM。它无法拒绝，但依赖它的进程可能会让 Mac 进入睡眠。</translation>
    </message>
    <message>
        <source>Quit %1?</source>
        <translation>退出 %1？</translation>
    </message>
    <message>
        <source>Asks %1 to quit gracefully. Unsaved work may prompt inside that app. If it does not quit, its assertion stays listed.</source>
        <translation>请求 %1 正常退出。未保存的工作可能会在该应用内弹出提示。如果它没有退出，其断言仍会列出。</translation>
    </message>
    <message>
        <source>∞ Forever</source>
        <translation>∞ 永久</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>%1 frozen</source>
        <translation>%1 个已冻结</translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation>移除 %1</translation>
    </message>
    <message>
        <source>+%1 more in Workload</source>
        <translation>另有 %1 个见“负载”</translation>
    </message>
    <message>
        <source>Right-click the Quorvane Dock icon for the same list.</source>
        <translation>右键点按 Quorvane 的程序坞图标可看到同一列表。</translation>
    </message>
    <message>
        <source>v%1</source>
        <translation>v%1</translation>
    </message>
    <message>
        <source>Reading the temperature sensor…</source>
        <translation>正在读取温度传感器…</translation>
    </message>
    <message>
        <source>The Mac reports a temperature sensor; the guard uses it.</source>
        <translation>这台 Mac 提供温度传感器，防护会使用它。</translation>
    </message>
    <message>
        <source>No numeric sensor is readable right now, so the guard follows macOS thermal pressure instead. The threshold below is used when a sensor is available.</source>
        <translation>目前无法读取数值传感器，防护改为跟随 macOS 的散热压力。传感器可用时使用下面的阈值。</translation>
    </message>
    <message>
        <source>A manual unfreeze starts a %1-minute cooldown so the next tick cannot re-freeze the app.</source>
        <translation>手动解冻会开始 %1 分钟的冷却，下一次检查不会再次冻结该应用。</translation>
    </message>
    <message>
        <source>%1 running app</source>
        <translation>%1 个正在运行的应用</translation>
    </message>
    <message>
        <source>%1 running apps</source>
        <translation>%1 个正在运行的应用</translation>
    </message>
    <message>
        <source>Screen stays on while sleep is disabled</source>
        <translation>停用睡眠期间屏幕保持点亮</translation>
    </message>
    <message>
        <source>System Settings → Battery</source>
        <translation>系统设置 → 电池</translation>
    </message>
    <message>
        <source>Open Dashboard</source>
        <translation>打开仪表盘</translation>
    </message>
    <message>
        <source>What happens while the lid is closed and the Mac stays awake</source>
        <translation>合盖且 Mac 保持唤醒时会发生什么</translation>
    </message>
    <message>
        <source>Backpack never slows or pauses system services, input methods, menu-bar agents, terminals, IDEs, Orca, Vadero or agent harnesses.</source>
        <translation>背包模式从不减慢或暂停系统服务、输入法、菜单栏代理、终端、IDE、Orca、Vadero 或智能体工具。</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>When to act</source>
        <translation>何时介入</translation>
    </message>
    <message>
        <source>System-wide CPU busy, including hidden system work. A Mac in a bag usually fails to cool because one or two apps keep every core warm.</source>
        <translation>全系统的 CPU 繁忙度，包括隐藏的系统工作。放在包里的 Mac 通常无法降温，是因为一两个应用让所有核心都保持发热。</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>预设</translation>
    </message>
    <message>
        <source>Use preset</source>
        <translation>使用预设</translation>
    </message>
    <message>
        <source>What it may do</source>
        <translation>可以做什么</translation>
    </message>
    <message>
        <source>Lower scheduler priority</source>
        <translation>降低调度优先级</translation>
    </message>
    <message>
        <source>Slows the app without pausing it. Reversible and safe.</source>
        <translation>减慢应用但不暂停它。可撤销且安全。</translation>
    </message>
    <message>
        <source>Pause apps (experimental)</source>
        <translation>暂停应用（实验性）</translation>
    </message>
    <message>
        <source>Freezes the chosen apps. A large app can take seconds to wake and may hold a lock while it restarts. Start with lower priority only.</source>
        <translation>冻结所选应用。大型应用可能需要几秒才能唤醒，并可能在重新启动时占用锁。建议先只降低优先级。</translation>
    </message>
    <message>
        <source>Allow pausing apps over 1 GB</source>
        <translation>允许暂停超过 1 GB 的应用</translation>
    </message>
    <message>
        <source>Off by default. Large apps such as Notion or ChatGPT are the ones that take seconds to wake and can hold a lock while restarting.</source>
        <translation>默认关闭。Notion 或 ChatGPT 等大型应用唤醒需要几秒，并可能在重新启动时占用锁。</translation>
    </message>
    <message>
        <source>Only ordinary foreground apps are paused. Input methods, menu-bar agents, terminals, IDEs, Orca, Vadero and agent harnesses are always protected.</source>
        <translation>只会暂停普通的前台应用。输入法、菜单栏代理、终端、IDE、Orca、Vadero 和智能体工具始终受保护。</translation>
    </message>
    <message>
        <source>Restore sleep</source>
        <translation>恢复睡眠</translation>
    </message>
    <message>
        <source>At critical heat, ends the keep-awake session so the Mac can cool. Recommended.</source>
        <translation>过热到临界时结束保持唤醒会话，让 Mac 降温。推荐。</translation>
    </message>
    <message>
        <source>Only while the lid is closed</source>
        <translation>仅在合盖时</translation>
    </message>
    <message>
        <source>Uses the Hall sensor (AppleClamshellState). Opening the lid immediately thaws anything this mode paused.</source>
        <translation>使用霍尔传感器（AppleClamshellState）。打开盖子会立即解冻此模式暂停的所有应用。</translation>
    </message>
    <message>
        <source>Leave apps alone after I unfreeze</source>
        <translation>我解冻后不再处理该应用</translation>
    </message>
    <message>
        <source>Which apps first</source>
        <translation>先处理哪些应用</translation>
    </message>
    <message>
        <source>Add to my list</source>
        <translation>添加到我的列表</translation>
    </message>
    <message>
        <source>Exceptions</source>
        <translation>例外</translation>
    </message>
    <message>
        <source>Whitelist apps are never slowed or paused. Blacklist apps are paused first. macOS system services are always protected and cannot be added.</source>
        <translation>白名单中的应用从不被减慢或暂停。黑名单中的应用最先被暂停。macOS 系统服务始终受保护，无法添加。</translation>
    </message>
    <message>
        <source>Never touch</source>
        <translation>从不处理</translation>
    </message>
    <message>
        <source>Pause first</source>
        <translation>最先暂停</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Add app</source>
        <translation>添加应用</translation>
    </message>
    <message>
        <source>Add an app</source>
        <translation>添加应用</translation>
    </message>
    <message>
        <source>Search apps or bundle IDs</source>
        <translation>搜索应用或包标识符</translation>
    </message>
    <message>
        <source>By usage</source>
        <translation>按用量</translation>
    </message>
    <message>
        <source>By importance</source>
        <translation>按重要性</translation>
    </message>
    <message>
        <source>My list</source>
        <translation>我的列表</translation>
    </message>
    <message>
        <source>Freeze the biggest CPU and memory users first.</source>
        <translation>先冻结占用 CPU 和内存最多的应用。</translation>
    </message>
    <message>
        <source>Freeze background helpers and bare binaries before the apps you are likely to return to.</source>
        <translation>先冻结后台辅助进程和裸二进制，再冻结你可能会回去使用的应用。</translation>
    </message>
    <message>
        <source>Follow the order below; apps not on the list come last.</source>
        <translation>按下面的顺序；不在列表中的应用排在最后。</translation>
    </message>
    <message>
        <source>Thermal %1</source>
        <translation>热状态 %1</translation>
    </message>
    <message>
        <source>Thermal guard</source>
        <translation>温控保护</translation>
    </message>
    <message>
        <source>At serious or critical thermal state, up to three background apps burning ≥8% CPU are slowed to Eco and restored when the Mac cools.</source>
        <translation>在严重或危急的热状态下，最多三个 CPU 占用 ≥8% 的后台应用会被降为节能，并在 Mac 降温后恢复。</translation>
    </message>
    <message>
        <source>Frost overlay</source>
        <translation>冰霜覆盖层</translation>
    </message>
    <message>
        <source>A visual layer over apps that are frozen. Freezing itself always stops the app — the overlay only shows which ones are paused.</source>
        <translation>覆盖在已冻结应用上的视觉图层。冻结本身总会停止应用——覆盖层只是标示哪些应用已暂停。</translation>
    </message>
    <message>
        <source>WHERE THE ICE SHOWS</source>
        <translation>冰层显示位置</translation>
    </message>
    <message>
        <source>WHEN YOU UNFREEZE</source>
        <translation>解冻时</translation>
    </message>
    <message>
        <source>A frozen app cannot be minimised or reopened until it is unfrozen. If its window is minimised, use the frozen list on the Quorvane Dock icon, or Unfreeze here.</source>
        <translation>已冻结的应用在解冻前无法最小化或重新打开。如果它的窗口已最小化，请使用 Quorvane 程序坞图标上的冻结列表，或在此处解冻。</translation>
    </message>
    <message>
        <source>Agent-native rules</source>
        <translation>代理原生规则</translation>
    </message>
    <message>
        <source>Show agent sessions as rows in this table, with Project and Source columns and the same Eco/Full/Boost/Auto controls as apps.</source>
        <translation>在此表中以行显示代理会话，带有“项目”和“来源”列，以及与应用相同的 Eco/Full/Boost/Auto 控制。</translation>
    </message>
    <message>
        <source>Backpack Mode's automatic pause is experimental and off by default. Manual Freeze is separate and unchanged.</source>
        <translation>背包模式的自动暂停属于实验功能，默认关闭。手动冻结与之无关，保持不变。</translation>
    </message>
    <message>
        <source>More in Settings: helper, startup, Nuclear and window behaviour.</source>
        <translation>更多选项见“设置”：助手、启动、Nuclear 和窗口行为。</translation>
    </message>
    <message>
        <source>Turn off Agent-native rules?</source>
        <translation>关闭代理原生规则？</translation>
    </message>
    <message>
        <source>Every agent session returns to the normal macOS scheduler immediately. Saved project and harness rules stay on disk for next time.</source>
        <translation>所有代理会话会立即回到 macOS 的常规调度器。已保存的项目和工具规则会留在磁盘上，供下次使用。</translation>
    </message>
    <message>
        <source>Turn Off and Restore Defaults</source>
        <translation>关闭并恢复默认</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>No overlay; freezing still stops the app.</source>
        <translation>无覆盖层；冻结仍会停止应用。</translation>
    </message>
    <message>
        <source>Frost</source>
        <translation>冰霜</translation>
    </message>
    <message>
        <source>Full ice with crystals, cracks and a melting unfreeze.</source>
        <translation>完整冰层，带冰晶、裂纹和融化式解冻。</translation>
    </message>
    <message>
        <source>Edge</source>
        <translation>边缘</translation>
    </message>
    <message>
        <source>Icy edges with a clear centre.</source>
        <translation>冰封边缘，中间保持清晰。</translation>
    </message>
    <message>
        <source>Clean tinted glass with a soft sheen.</source>
        <translation>干净的着色玻璃，带柔和光泽。</translation>
    </message>
    <message>
        <source>Front only</source>
        <translation>仅前台</translation>
    </message>
    <message>
        <source>Ice appears only while the frozen app is the active window.</source>
        <translation>仅当已冻结的应用是活动窗口时才显示冰层。</translation>
    </message>
    <message>
        <source>All windows</source>
        <translation>所有窗口</translation>
    </message>
    <message>
        <source>Ice stays on every visible window, even when another app is in front.</source>
        <translation>冰层停留在每个可见窗口上，即使其他应用在前台。</translation>
    </message>
    <message>
        <source>Melt</source>
        <translation>融化</translation>
    </message>
    <message>
        <source>Ice melts outward from the Unfreeze button; shards fall and droplets run.</source>
        <translation>冰层从“解冻”按钮向外融化；碎片掉落，水滴流下。</translation>
    </message>
    <message>
        <source>Fade</source>
        <translation>淡出</translation>
    </message>
    <message>
        <source>The ice fades out in place.</source>
        <translation>冰层在原处淡出。</translation>
    </message>
    <message>
        <source>The ice disappears immediately.</source>
        <translation>冰层立即消失。</translation>
    </message>
    <message>
        <source>What the numbers and buttons mean</source>
        <translation>这些数字和按钮的含义</translation>
    </message>
    <message>
        <source>Workload shows what is using your Mac, and lets you slow it down or pause it. Nothing here is a benchmark; the numbers come from macOS.</source>
        <translation>负载显示正在使用你的 Mac 的内容，并让你放慢或暂停它。这里没有基准测试；数字来自 macOS。</translation>
    </message>
    <message>
        <source>The two Core readings</source>
        <translation>两种核心读数</translation>
    </message>
    <message>
        <source>Workload gives you an honest look at what your Mac is doing, and a few levers to change it. Nothing here is a benchmark; the numbers are read from the kernel.</source>
        <translation>负载如实展示你的 Mac 正在做什么，并提供几个调整它的手段。这里没有基准测试；数字读自内核。</translation>
    </message>
    <message>
        <source>Freeze is reversible. Kill is the only destructive action.</source>
        <translation>冻结可以撤销。结束是唯一具有破坏性的操作。</translation>
    </message>
    <message>
        <source>%1 GB free of %2 GB</source>
        <translation>可用 %1 GB，共 %2 GB</translation>
    </message>
    <message>
        <source>%1% used</source>
        <translation>已用 %1%</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>Waiting for the first system sample…</source>
        <translation>正在等待第一次系统采样…</translation>
    </message>
    <message>
        <source>Free space is below 80% of installed RAM. A hibernation image may not fit; free some space before a long lid-closed session.</source>
        <translation>可用空间低于已安装内存的 80%。休眠镜像可能放不下；长时间合盖运行前请先释放一些空间。</translation>
    </message>
    <message>
        <source>Cleanup candidates</source>
        <translation>可清理项</translation>
    </message>
    <message>
        <source>Rescan</source>
        <translation>重新扫描</translation>
    </message>
    <message>
        <source>Scanning…</source>
        <translation>正在扫描…</translation>
    </message>
    <message>
        <source>No candidates found.</source>
        <translation>未找到可清理项。</translation>
    </message>
    <message>
        <source>Show %1 in Finder</source>
        <translation>在访达中显示 %1</translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation>在访达中显示</translation>
    </message>
    <message>
        <source>open only</source>
        <translation>仅可打开</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Purge disk buffer cache</source>
        <translation>清除磁盘缓冲缓存</translation>
    </message>
    <message>
        <source>Runs /usr/sbin/purge with one administrator prompt. It does not free app memory; macOS has no API for that.</source>
        <translation>通过一次管理员授权运行 /usr/sbin/purge。它不会释放应用内存；macOS 没有提供这样的接口。</translation>
    </message>
    <message>
        <source>Purge…</source>
        <translation>清除…</translation>
    </message>
    <message>
        <source>Only rebuildable caches are deleted by this app. Chat history, models, VM disks and app profiles stay read-only: the Finder button opens them so you can decide yourself.</source>
        <translation>本应用只删除可重建的缓存。聊天记录、模型、虚拟机磁盘和应用配置文件保持只读：访达按钮会打开它们，由你自己决定。</translation>
    </message>
    <message>
        <source>Purge disk buffer cache?</source>
        <translation>清除磁盘缓冲缓存？</translation>
    </message>
    <message>
        <source>macOS asks for an administrator password once. purge empties the disk buffer cache; it does not touch anonymous memory or swap, and it does not make apps use less RAM.</source>
        <translation>macOS 会请求一次管理员密码。purge 会清空磁盘缓冲缓存；它不会触及匿名内存或交换空间，也不会让应用占用更少的内存。</translation>
    </message>
    <message>
        <source>Purge</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Bugs, ideas, or anything else.</source>
        <translation>问题、想法，或任何其他内容。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>类别</translation>
    </message>
    <message>
        <source>Bug</source>
        <translation>问题</translation>
    </message>
    <message>
        <source>Idea</source>
        <translation>想法</translation>
    </message>
    <message>
        <source>Praise</source>
        <translation>称赞</translation>
    </message>
    <message>
        <source>Bug reports are posted publicly on GitHub Issues. Don’t include personal information.</source>
        <translation>问题报告会公开发布到 GitHub Issues。请不要包含个人信息。</translation>
    </message>
    <message>
        <source>What happened?</source>
        <translation>发生了什么？</translation>
    </message>
    <message>
        <source>Email (optional)</source>
        <translation>电子邮件（可选）</translation>
    </message>
    <message>
        <source>That email doesn’t look right.</source>
        <translation>这个电子邮件地址看起来不对。</translation>
    </message>
    <message>
        <source>Only if you want a reply. It is never posted publicly.</source>
        <translation>仅在你希望收到回复时填写。它绝不会被公开。</translation>
    </message>
    <message>
        <source>Only if you want a reply.</source>
        <translation>仅在你希望收到回复时填写。</translation>
    </message>
    <message>
        <source>Include diagnostics</source>
        <translation>附带诊断信息</translation>
    </message>
    <message>
        <source>Sent with this report: app version, macOS version, chip, locale, language, session, helper health, frozen app count, thermal state, core count, Low Power Mode.</source>
        <translation>随本报告发送：应用版本、macOS 版本、芯片、区域、语言、会话、助手状态、冻结的应用数量、热状态、核心数、低电量模式。</translation>
    </message>
    <message>
        <source>These diagnostics will be visible in the public GitHub issue.</source>
        <translation>这些诊断信息将在公开的 GitHub issue 中可见。</translation>
    </message>
    <message>
        <source>Diagnostics are off. Only your message and email are sent.</source>
        <translation>诊断信息已关闭。只发送你的留言和电子邮件。</translation>
    </message>
    <message>
        <source>No name, file paths or app names are included. An email, if you add one, is used only to reply.</source>
        <translation>不包含姓名、文件路径或应用名称。电子邮件（如果填写）仅用于回复。</translation>
    </message>
    <message>
        <source>Posted to GitHub Issues</source>
        <translation>已发布到 GitHub Issues</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Thanks — sent.</source>
        <translation>谢谢——已发送。</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>打赏</translation>
    </message>
    <message>
        <source>Couldn’t reach the server. Saved on this Mac and we’ll try again next launch.</source>
        <translation>无法连接服务器。已保存在这台 Mac 上，下次启动时会再试。</translation>
    </message>
    <message>
        <source>The server rejected this report.</source>
        <translation>服务器拒绝了这份报告。</translation>
    </message>
    <message>
        <source>Couldn’t reach the server, and the report could not be saved on this Mac: %1</source>
        <translation>无法连接服务器，报告也无法保存在这台 Mac 上：%1</translation>
    </message>
    <message>
        <source>Sending…</source>
        <translation>正在发送…</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 分钟</translation>
    </message>
    <message>
        <source>Until stopped</source>
        <translation>直到停止</translation>
    </message>
    <message>
        <source>%1 blocked · %2 hidden · %3 vaulted. Blocked apps ask for a challenge; hidden apps just disappear. The session is only a timer.</source>
        <translation>已拦截 %1 个 · 已隐藏 %2 个 · 已存入保险库 %3 个。被拦截的应用会要求完成挑战；被隐藏的应用只会消失。会话只是一个计时器。</translation>
    </message>
    <message>
        <source>Scanning installed apps…</source>
        <translation>正在扫描已安装的应用…</translation>
    </message>
    <message>
        <source>Block only</source>
        <translation>仅可拦截</translation>
    </message>
    <message>
        <source>Vault unavailable</source>
        <translation>保险库不可用</translation>
    </message>
    <message>
        <source>running</source>
        <translation>运行中</translation>
    </message>
    <message>
        <source>Hidden apps disappear whenever they open; blocked apps ask for a challenge. Start a session only if you also want a focus timer; quitting Quorvane keeps the rules.</source>
        <translation>隐藏的应用一打开就会消失；拦截的应用会要求完成挑战。只有在还想要专注计时器时才需要开始会话；退出 Quorvane 后规则仍会保留。</translation>
    </message>
    <message>
        <source>No apps are managed yet. Press Hide or Block on an app below; Hide needs no challenge.</source>
        <translation>尚未管理任何应用。在下方的应用上按“隐藏”或“拦截”；隐藏无需挑战。</translation>
    </message>
    <message>
        <source>Math</source>
        <translation>算术</translation>
    </message>
    <message>
        <source>Wait</source>
        <translation>等待</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Hide sends an app away with no challenge. Block adds the math / wait / typing challenge. Vault moves only the .app bundle — your documents, settings and app data stay where they are.</source>
        <translation>隐藏会直接把应用送走，无需挑战。拦截会加上算术 / 等待 / 输入挑战。保险库只移动 .app 包——你的文稿、设置和应用数据都留在原处。</translation>
    </message>
    <message>
        <source>Vault moves only the .app bundle. Your documents, settings and app data stay where they are; Restore moves the bundle back and registers it with Launch Services again.</source>
        <translation>保险库只移动 .app 包。你的文稿、设置和应用数据都留在原处；恢复会把包移回原处，并重新向 Launch Services 注册。</translation>
    </message>
    <message>
        <source>Passing the challenge grants the app a grace window. When it expires the shield blocks it again.</source>
        <translation>通过挑战后，该应用会获得一段宽限时间。宽限结束后，护盾会再次拦截它。</translation>
    </message>
    <message>
        <source>Vault this app?</source>
        <translation>将此应用存入保险库？</translation>
    </message>
    <message>
        <source>Vault %1?</source>
        <translation>将 %1 存入保险库？</translation>
    </message>
    <message>
        <source>Quorvane quits %1, moves only the app bundle into the vault and unregisters it from Launch Services. Your documents, settings and app data stay where they are. Restoring requires the challenge.</source>
        <translation>Quorvane 会退出 %1，只把应用包移入保险库，并从 Launch Services 注销它。你的文稿、设置和应用数据都留在原处。恢复时需要完成挑战。</translation>
    </message>
    <message>
        <source>Vault %1</source>
        <translation>将 %1 存入保险库</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>会话</translation>
    </message>
    <message>
        <source>The timed session has ended.</source>
        <translation>计时会话已结束。</translation>
    </message>
    <message>
        <source>Stop Session</source>
        <translation>停止会话</translation>
    </message>
    <message>
        <source>Stops the timer. Blocked apps stay blocked.</source>
        <translation>停止计时器。被拦截的应用仍保持拦截。</translation>
    </message>
    <message>
        <source>Rescan installed apps</source>
        <translation>重新扫描已安装的应用</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Vault</source>
        <translation>保险库</translation>
    </message>
    <message>
        <source>Restore…</source>
        <translation>恢复…</translation>
    </message>
    <message>
        <source>Challenge &amp; grace</source>
        <translation>挑战与宽限</translation>
    </message>
    <message>
        <source>Challenge</source>
        <translation>挑战</translation>
    </message>
    <message>
        <source>Grace after passing</source>
        <translation>通过后的宽限</translation>
    </message>
    <message>
        <source>Friction, not a lock. Blocking works while Quorvane is running.</source>
        <translation>这是阻力，不是锁。拦截只在 Quorvane 运行时生效。</translation>
    </message>
    <message>
        <source>%1 cores · avg %2</source>
        <translation>%1 个核心 · 平均 %2</translation>
    </message>
    <message>
        <source>A lease is held only while a task is running or waiting on local work. Waiting for you or finishing releases it.</source>
        <translation>只有任务正在运行或等待本地工作时才会持有租约。等待你处理或任务结束都会释放它。</translation>
    </message>
    <message>
        <source>Agent leases</source>
        <translation>代理租约</translation>
    </message>
    <message>
        <source>Awake</source>
        <translation>清醒</translation>
    </message>
    <message>
        <source>Awake because</source>
        <translation>保持唤醒的原因</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>电池</translation>
    </message>
    <message>
        <source>Composite of thermal, CPU load and battery — not a watt meter.</source>
        <translation>综合温度、CPU 负载和电池得出——并非功率计。</translation>
    </message>
    <message>
        <source>Cores</source>
        <translation>核心</translation>
    </message>
    <message>
        <source>Energy</source>
        <translation>能量</translation>
    </message>
    <message>
        <source>Frozen</source>
        <translation>已冻结</translation>
    </message>
    <message>
        <source>Frozen %1</source>
        <translation>已冻结 %1</translation>
    </message>
    <message>
        <source>Keep-awake is off</source>
        <translation>保持唤醒已关闭</translation>
    </message>
    <message>
        <source>Keeping this Mac awake</source>
        <translation>正在让这台 Mac 保持唤醒</translation>
    </message>
    <message>
        <source>Kept awake by agents</source>
        <translation>由代理保持唤醒</translation>
    </message>
    <message>
        <source>Lid closed</source>
        <translation>合盖</translation>
    </message>
    <message>
        <source>Lid closed — still awake</source>
        <translation>已合盖——仍保持唤醒</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>负载</translation>
    </message>
    <message>
        <source>No agent leases</source>
        <translation>没有代理租约</translation>
    </message>
    <message>
        <source>No agent leases — no task is holding the Mac awake.</source>
        <translation>没有代理租约——没有任务让这台 Mac 保持唤醒。</translation>
    </message>
    <message>
        <source>No frozen apps</source>
        <translation>没有冻结的应用</translation>
    </message>
    <message>
        <source>Overloaded</source>
        <translation>负载过重</translation>
    </message>
    <message>
        <source>Running hot</source>
        <translation>温度偏高</translation>
    </message>
    <message>
        <source>Sleep is allowed</source>
        <translation>允许睡眠</translation>
    </message>
    <message>
        <source>Sleep now</source>
        <translation>立即睡眠</translation>
    </message>
    <message>
        <source>Sleep now?</source>
        <translation>立即睡眠？</translation>
    </message>
    <message>
        <source>Sleeping</source>
        <translation>睡眠中</translation>
    </message>
    <message>
        <source>Stop keeping this Mac awake</source>
        <translation>停止让这台 Mac 保持唤醒</translation>
    </message>
    <message>
        <source>Thermal</source>
        <translation>热状态</translation>
    </message>
    <message>
        <source>This ends keep-awake and lets the Mac sleep. Agent leases are ignored until you start a new session.</source>
        <translation>这会结束保持唤醒并让 Mac 睡眠。在你开始新的会话之前，代理租约都会被忽略。</translation>
    </message>
    <message>
        <source>Waiting for the first core sample…</source>
        <translation>正在等待第一次核心采样…</translation>
    </message>
    <message>
        <source>Why is this Mac staying awake?</source>
        <translation>这台 Mac 为什么保持唤醒？</translation>
    </message>
    <message>
        <source>Why?</source>
        <translation>为什么？</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>就绪</translation>
    </message>
    <message>
        <source>Working</source>
        <translation>工作中</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>偏热</translation>
    </message>
    <message>
        <source>Hot</source>
        <translation>过热</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>危急</translation>
    </message>
    <message>
        <source>Helper running</source>
        <translation>助手正在运行</translation>
    </message>
    <message>
        <source>Helper not reachable</source>
        <translation>无法连接助手</translation>
    </message>
    <message>
        <source>The helper owns the one privileged call: sudo pmset disablesleep. Installing it asks for an administrator password once and writes a validated sudoers rule.</source>
        <translation>助手负责唯一的特权调用：sudo pmset disablesleep。安装时会请求一次管理员密码，并写入一条经过校验的 sudoers 规则。</translation>
    </message>
    <message>
        <source>Install / Repair</source>
        <translation>安装 / 修复</translation>
    </message>
    <message>
        <source>Privileged helper</source>
        <translation>特权助手</translation>
    </message>
    <message>
        <source>Restore dashboard size and position</source>
        <translation>恢复仪表盘的大小和位置</translation>
    </message>
    <message>
        <source>Saved in config.json on every move or resize.</source>
        <translation>每次移动或调整大小时都会保存到 config.json。</translation>
    </message>
    <message>
        <source>Language &amp; style</source>
        <translation>语言与风格</translation>
    </message>
    <message>
        <source>The app follows macOS by default. A chosen language applies after the next launch.</source>
        <translation>应用默认跟随 macOS。所选语言将在下次启动后生效。</translation>
    </message>
    <message>
        <source>App icon</source>
        <translation>应用图标</translation>
    </message>
    <message>
        <source>The Dock icon changes immediately.</source>
        <translation>程序坞图标会立即更改。</translation>
    </message>
    <message>
        <source>Use %1 app icon</source>
        <translation>使用 %1 应用图标</translation>
    </message>
    <message>
        <source>Show tour</source>
        <translation>查看导览</translation>
    </message>
    <message>
        <source>Run Setup Again</source>
        <translation>重新运行设置</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>设置向导</translation>
    </message>
    <message>
        <source>Setup covers the interface language and the helper installation. The tour can be replayed at any time.</source>
        <translation>设置向导包括界面语言和助手的安装。导览可以随时重新查看。</translation>
    </message>
    <message>
        <source>Visibility and animation are configured in Workload → Settings.</source>
        <translation>可见性和动画在“负载 → 设置”中配置。</translation>
    </message>
    <message>
        <source>Control Claude Code, Codex and OpenCode sessions</source>
        <translation>控制 Claude Code、Codex 和 OpenCode 会话</translation>
    </message>
    <message>
        <source>Adds an Agent sessions section to Workload. A rule targets one session, a project folder, or a whole harness. Agents can declare their own Eco/Full budget with qvn_declare_workload.</source>
        <translation>在负载中添加“代理会话”部分。规则可以针对单个会话、一个项目文件夹或整个智能体工具。代理可以用 qvn_declare_workload 声明自己的 Eco/Full 预算。</translation>
    </message>
    <message>
        <source>Every agent session immediately returns to the normal macOS scheduler. Saved project and harness rules stay on disk; turning the setting back on applies them again.</source>
        <translation>所有代理会话会立即回到 macOS 的常规调度器。已保存的项目和工具规则会留在磁盘上；重新打开此设置后会再次应用它们。</translation>
    </message>
    <message>
        <source>Nuclear</source>
        <translation>Nuclear</translation>
    </message>
    <message>
        <source>Quits every user app, force-quits stragglers after five seconds, then powers off or restarts. Unfreezes frozen apps and restores sleep first, so an unsaved-work prompt is never silently skipped.</source>
        <translation>退出所有用户应用，五秒后强制退出仍未退出的应用，然后关机或重新启动。它会先解冻被冻结的应用并恢复睡眠，因此未保存工作的提示绝不会被悄悄跳过。</translation>
    </message>
    <message>
        <source>Passwordless shutdown ready</source>
        <translation>免密码关机已就绪</translation>
    </message>
    <message>
        <source>First press asks for an administrator password once</source>
        <translation>首次按下时会请求一次管理员密码</translation>
    </message>
    <message>
        <source>Shut Down…</source>
        <translation>关机…</translation>
    </message>
    <message>
        <source>Restart…</source>
        <translation>重新启动…</translation>
    </message>
    <message>
        <source>Shut down this Mac?</source>
        <translation>要关闭这台 Mac 吗？</translation>
    </message>
    <message>
        <source>Restart this Mac?</source>
        <translation>要重新启动这台 Mac 吗？</translation>
    </message>
    <message>
        <source>Nuclear quits every user app, force-quits stragglers after five seconds, then shuts down or restarts. Unsaved work can be lost. It restores sleep and unfreezes frozen apps first.</source>
        <translation>Nuclear 会退出所有用户应用，五秒后强制退出仍未退出的应用，然后关机或重新启动。未保存的工作可能会丢失。它会先恢复睡眠并解冻被冻结的应用。</translation>
    </message>
    <message>
        <source>Shut Down</source>
        <translation>关机</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重新启动</translation>
    </message>
    <message>
        <source>README</source>
        <translation>README</translation>
    </message>
    <message>
        <source>A native app of the 2.0 line, built on the system's interface toolkit and the process table, with no web-runtime shell.</source>
        <translation>2.0 系列的原生应用，基于系统的界面工具包和进程表构建，没有网页运行时外壳。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>好</translation>
    </message>
    <message>
        <source>Quorvane does not answer</source>
        <translation>Quorvane 没有响应</translation>
    </message>
    <message>
        <source>Quorvane (pid %1) is already running but does not answer, so it cannot be brought forward and a second one does not start.</source>
        <translation>Quorvane（pid %1）已在运行但没有响应，因此无法将它调到前台，也不会再启动第二个。</translation>
    </message>
    <message>
        <source>It is stopped. Resume it with "kill -CONT %1", or end it with "kill -KILL %1" and start Quorvane again.</source>
        <translation>它已被暂停。可用“kill -CONT %1”让它继续运行，或用“kill -KILL %1”结束它，再重新启动 Quorvane。</translation>
    </message>
    <message>
        <source>Quorvane is busy</source>
        <translation>Quorvane 正忙</translation>
    </message>
    <message>
        <source>Quorvane is already running but too busy to answer now, so it was not brought forward and a second one does not start.</source>
        <translation>Quorvane 已在运行，但此刻忙得无法响应，因此没有调到前台，也不会再启动第二个。</translation>
    </message>
    <message>
        <source>Quorvane (pid %1) is already running but too busy to answer now, so it was not brought forward and a second one does not start.</source>
        <translation>Quorvane（pid %1）已在运行，但此刻忙得无法响应，因此没有调到前台，也不会再启动第二个。</translation>
    </message>
    <message>
        <source>Try again in a moment.</source>
        <translation>请稍后再试。</translation>
    </message>
    <message>
        <source>Quorvane cannot be brought forward</source>
        <translation>无法将 Quorvane 调到前台</translation>
    </message>
    <message>
        <source>Quorvane (pid %1) is already running on this configuration, so a second one does not start.</source>
        <translation>Quorvane（pid %1）已在使用这份配置运行，因此不会再启动第二个。</translation>
    </message>
    <message>
        <source>Quorvane is already running on this configuration, so a second one does not start.</source>
        <translation>Quorvane 已在使用这份配置运行，因此不会再启动第二个。</translation>
    </message>
    <message>
        <source>Its control API is off, so it cannot be brought forward from here.</source>
        <translation>它的控制 API 已关闭，因此无法从这里将它调到前台。</translation>
    </message>
    <message>
        <source>Its configuration folder was moved or removed while it runs, so it cannot be reached from here.</source>
        <translation>它运行期间配置文件夹被移动或删除，因此无法从这里联系到它。</translation>
    </message>
    <message>
        <source>Switch to it from its menu-bar item, or quit it and start Quorvane again.</source>
        <translation>请通过它的菜单栏图标切换到它，或退出它后重新启动 Quorvane。</translation>
    </message>
    <message>
        <source>Its control socket was removed while it runs, so it cannot be brought forward from here.</source>
        <translation>它运行期间控制套接字被删除，因此无法从这里将它调到前台。</translation>
    </message>
    <message>
        <source>It is installing the helper without a window, so there is nothing to bring forward.</source>
        <translation>它正在无窗口地安装特权助手，因此没有可调到前台的窗口。</translation>
    </message>
    <message>
        <source>It ends by itself once the helper is installed; start Quorvane again then.</source>
        <translation>特权助手安装完成后它会自行退出，届时请重新启动 Quorvane。</translation>
    </message>
    <message>
        <source>Quorvane did not come forward</source>
        <translation>Quorvane 没有调到前台</translation>
    </message>
    <message>
        <source>It was asked to show its dashboard, but the window manager did not bring it to the front.</source>
        <translation>已请求它显示仪表盘，但窗口管理器没有将它调到前台。</translation>
    </message>
    <message>
        <source>Quorvane cannot start</source>
        <translation>Quorvane 无法启动</translation>
    </message>
    <message>
        <source>Quorvane cannot tell whether it already runs, so it does not start a second time:</source>
        <translation>Quorvane 无法判断自己是否已在运行，因此不会再次启动：</translation>
    </message>
    <message>
        <source>app.lock must be a plain file of your account in a folder you can open. Remove or repair it, then start Quorvane again.</source>
        <translation>app.lock 必须是你账户下的普通文件，且位于你能打开的文件夹中。请删除或修复它，然后重新启动 Quorvane。</translation>
    </message>
    <message>
        <source>Quorvane runs without its full one-app lock</source>
        <translation>Quorvane 在缺少完整单实例锁的情况下运行</translation>
    </message>
    <message>
        <source>No private folder of your account could hold Quorvane's lock by the configuration folder's name:</source>
        <translation>你的账户中没有可用的私有文件夹来存放以配置文件夹名称命名的 Quorvane 锁：</translation>
    </message>
    <message>
        <source>Quorvane runs, but if its configuration folder is moved, replaced or restored from a copy while it runs, a second Quorvane could start on it. Make $XDG_RUNTIME_DIR, or the folder above the configuration folder, a folder only your account can change, then start Quorvane again.</source>
        <translation>Quorvane 会继续运行，但如果在它运行期间其配置文件夹被移动、替换或从副本恢复，就可能有第二个 Quorvane 在这份配置上启动。请让 $XDG_RUNTIME_DIR 或配置文件夹的上一级文件夹成为只有你的账户能更改的文件夹，然后重新启动 Quorvane。</translation>
    </message>
</context>
</TS>
