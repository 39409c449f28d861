// A style gallery of the interface kit, for the end-to-end tests only: built on its own, never
// part of the shipped pages, and injected into the running main window by the test.
import { type CSSProperties, useState } from "react";
import { createRoot } from "react-dom/client";
import "../../ui/styles.css";
import {
  AppButton,
  AppSmallButton,
  AppTooltip,
  closeAllMenus,
  ConfirmSheet,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogTitle,
  ContextMenu,
  ContextMenuContent,
  ContextMenuItem,
  ContextMenuSeparator,
  ContextMenuTrigger,
  formatByteSize,
  Icon,
  IconButton,
  icons,
  MENU_PANEL_CLASSES,
  MENU_ROW_CLASSES,
  MENU_SEPARATOR_CLASSES,
  MenuRowContent,
  MotionSettings,
  RoundCheckbox,
  SegmentedControl,
  SettingsRow,
  SettingsSection,
  Sidebar,
  SidebarItem,
  SidebarSection,
  Spinner,
  TOOLTIP_BUBBLE_CLASSES,
  TOOLTIP_DELAY_MS,
  TooltipProvider,
} from "../../ui/kit";
import { SiteIcon } from "../../ui/site-icons";
import { SoundSettingsFromPreference, useUiSound } from "../../ui/sounds";
import { sharedAudioContext } from "../../ui/sounds/audio-context";

interface SoundProbe {
  starts: { duration: number; when: number }[];
  ended: number;
}

const probe: SoundProbe = { starts: [], ended: 0 };

// Notes every buffer source started on the page, and when it ends.
function watchSources(): void {
  const proto = AudioBufferSourceNode.prototype;
  const start = proto.start;
  proto.start = function (this: AudioBufferSourceNode, when?: number, ...rest: number[]) {
    probe.starts.push({ duration: this.buffer?.duration ?? 0, when: when ?? 0 });
    this.addEventListener("ended", () => (probe.ended += 1));
    return start.call(this, when, ...rest);
  };
}

function SoundBridge() {
  const play = useUiSound();
  (window as unknown as Record<string, unknown>).kitGallerySound = {
    play: (id: Parameters<typeof play>[0]) => play(id),
    probe,
    state: () => sharedAudioContext()?.state ?? "none",
  };
  (window as unknown as Record<string, unknown>).kitGallery = { closeAllMenus };
  return null;
}

const swatches = [
  "canvas", "panel", "toast-surface", "ink", "muted", "line", "hud-highlight", "destructive", "tint-blue",
  "tint-green", "tint-orange", "summary-rose", "summary-blue", "summary-gold",
];

function Heading({ children }: { children: string }) {
  return <h2 className="mb-2 text-[12px] font-semibold tracking-wide text-ink/45 uppercase">{children}</h2>;
}

function Gallery() {
  const [layout, setLayout] = useState<"grid" | "list" | "table">("grid");
  const [done, setDone] = useState(true);
  const [collapsed, setCollapsed] = useState(false);
  const [sheet, setSheet] = useState(false);
  const [dialog, setDialog] = useState(false);
  return (
    <div id="kit-gallery" className="fixed inset-0 z-40 flex overflow-hidden bg-canvas font-desktop text-ink">
      <Sidebar
        collapsed={collapsed}
        className="bg-desktop-sidebar"
        header={<div className="flex h-11 items-center px-4 text-[13px] font-semibold">{collapsed ? "Q" : "Quarn"}</div>}
        footer={
          <div className="p-3">
            <AppSmallButton data-testid="collapse" onClick={() => setCollapsed((c) => !c)}>
              {collapsed ? "»" : "Collapse"}
            </AppSmallButton>
          </div>
        }
      >
        <SidebarSection title="Library">
          <SidebarItem label="Inbox" visual={<Icon icon={icons.inboxTwoTone} />} count={12} active />
          <SidebarItem label="Favourites" visual={<Icon icon={icons.heart} />} count={3} />
          <SidebarItem
            label="Archive"
            visual={<Icon icon={icons.archive} />}
            accessory={<IconButton label="More" size="compact"><Icon icon={icons.more} /></IconButton>}
            count={40}
          />
          <SidebarItem label="Trash" visual={<Icon icon={icons.trash} />} count={0} />
        </SidebarSection>
        <SidebarSection title="Collections" onTitleClick={() => {}} action={<Icon icon={icons.add} size={14} />}>
          <SidebarItem label="Reading list" visual={<Icon icon={icons.folderTwoTone} />} count={7} />
          <SidebarItem label="Recipes" visual={<Icon icon={icons.recipe} />} />
        </SidebarSection>
      </Sidebar>

      <main className="min-w-0 flex-1 overflow-y-auto p-6">
        <div className="grid grid-cols-3 gap-6">
          <section>
            <Heading>Buttons</Heading>
            <div className="flex flex-wrap items-center gap-2" data-testid="buttons">
              <AppButton data-testid="app-button">Cancel</AppButton>
              <AppButton tone="primary">Save</AppButton>
              <AppButton tone="destructive">Delete</AppButton>
              <AppButton disabled>Disabled</AppButton>
            </div>
            <div className="mt-2 flex flex-wrap items-center gap-2">
              <AppSmallButton data-testid="small-button">Share</AppSmallButton>
              <AppSmallButton tone="primary">Add</AppSmallButton>
              <AppSmallButton tone="destructive">Remove</AppSmallButton>
            </div>
            <div className="mt-2 flex gap-2">
              <AppSmallButton data-testid="open-sheet" onClick={() => setSheet(true)}>Confirm sheet</AppSmallButton>
              <AppSmallButton data-testid="open-dialog" onClick={() => setDialog(true)}>Dialog</AppSmallButton>
            </div>
            <ConfirmSheet
              open={sheet}
              onOpenChange={setSheet}
              title="Delete 3 items?"
              description="They can’t be brought back."
              confirmLabel="Delete"
              onConfirm={() => setSheet(false)}
            />
            <Dialog open={dialog} onOpenChange={setDialog}>
              <DialogContent data-testid="dialog">
                <DialogTitle>Rename collection</DialogTitle>
                <DialogDescription>Give the collection a new name.</DialogDescription>
                <input className="h-9 rounded-md bg-ink/6 px-3 text-[13px] outline-none" defaultValue="Reading list" />
              </DialogContent>
            </Dialog>
            <div className="mt-3 flex items-center gap-2">
              <IconButton label="Search" data-testid="icon-button"><Icon icon={icons.search} /></IconButton>
              <IconButton label="Settings" variant="inset"><Icon icon={icons.settings} /></IconButton>
              <IconButton label="Close" size="compact"><Icon icon={icons.close} /></IconButton>
              <AppTooltip content="Shown after the delay">
                <span data-testid="tooltip-anchor" className="rounded-md px-2 py-1 text-[12px] text-ink/60 ring-1 ring-ink/10">Hover</span>
              </AppTooltip>
            </div>
          </section>

          <section>
            <Heading>Controls</Heading>
            <SegmentedControl
              label="Layout"
              value={layout}
              onChange={setLayout}
              items={[
                { value: "grid", label: "Grid", icon: icons.grid },
                { value: "list", label: "List", icon: icons.rows },
                { value: "table", label: "Table", icon: icons.table },
              ]}
            />
            <div className="mt-3 flex items-center gap-3 text-tint-blue">
              <RoundCheckbox checked={done} onCheckedChange={setDone} label="Done" />
              <RoundCheckbox checked={false} onCheckedChange={() => {}} label="Open" size="sm" />
              <RoundCheckbox checked readOnly label="Read only" size="lg" />
              <span data-testid="spinner" className="inline-flex"><Spinner /></span>
              <Spinner size="lg" />
            </div>
            <p className="mt-3 text-[12px] text-ink/55 tabular-nums">
              {[999, 1500, 1234567, 999999].map((n) => formatByteSize(n)).join(" · ")}
            </p>
          </section>

          <section>
            <Heading>Icons</Heading>
            <div className="grid grid-cols-10 gap-2 text-ink/80">
              {Object.entries(icons).slice(0, 60).map(([name, icon]) => (
                <Icon key={name} icon={icon} size={18} />
              ))}
            </div>
            <div className="mt-2 grid grid-cols-10 gap-2 text-ink/80">
              {Object.entries(icons).slice(103).map(([name, icon]) => (
                <Icon key={name} icon={icon} size={18} />
              ))}
            </div>
          </section>

          <section>
            <Heading>Menu</Heading>
            <div className={MENU_PANEL_CLASSES + " w-56"} data-testid="menu-panel" data-state="open">
              <div className={MENU_ROW_CLASSES} data-testid="menu-row"><MenuRowContent icon={icons.copy} label="Copy link" trailing="⌘C" /></div>
              <div className={MENU_ROW_CLASSES} data-highlighted=""><MenuRowContent icon={icons.folder} label="Move to collection" /></div>
              <div className={MENU_ROW_CLASSES} data-disabled=""><MenuRowContent icon={icons.download} label="Download" /></div>
              <div className={MENU_SEPARATOR_CLASSES} />
              <div className={MENU_ROW_CLASSES} data-destructive="true"><MenuRowContent icon={icons.trash} label="Move to Trash" /></div>
            </div>
            <ContextMenu>
              <ContextMenuTrigger asChild>
                <div className="mt-3 rounded-lg border border-dashed border-ink/20 p-3 text-[12px] text-ink/50" data-testid="context-target">
                  Right-click for a context menu
                </div>
              </ContextMenuTrigger>
              <ContextMenuContent>
                <ContextMenuItem label="Open" icon={icons.externalLink} />
                <ContextMenuSeparator />
                <ContextMenuItem label="Delete" destructive icon={icons.trash} />
              </ContextMenuContent>
            </ContextMenu>
          </section>

          <section>
            <Heading>Settings</Heading>
            <SettingsSection title="Sounds" footnote="Sounds are silent when the system asks for reduced motion.">
              <SettingsRow title="Sounds" detail="A quiet sound when something is saved, moved, copied or fails." control={<RoundCheckbox checked onCheckedChange={() => {}} label="Sounds" size="sm" />} />
              <SettingsRow title="Volume" control="100 %" />
            </SettingsSection>
          </section>

          <section>
            <Heading>Tooltip, glass and site icons</Heading>
            <div className={TOOLTIP_BUBBLE_CLASSES + " inline-block"} data-testid="tooltip-bubble">Copy link</div>
            <div className="liquid-glass liquid-glass-rim mt-3 rounded-[26px] p-5 text-center" data-testid="glass">
              <div className="mx-auto mb-2 flex size-11 items-center justify-center rounded-[14px] bg-destructive/14 text-destructive ring-1 ring-destructive/20">
                <Icon icon={icons.warning} size={22} />
              </div>
              <div className="text-[15.5px] font-semibold">Delete 3 items?</div>
              <div className="mt-1 text-[13px] text-ink/55">They can’t be brought back.</div>
            </div>
            <div className="mt-3 flex items-center gap-2" data-testid="site-icons">
              {["https://x.com/a", "https://www.instagram.com/p/1", "https://youtu.be/1", "https://open.spotify.com/t/1",
                "https://github.com/a", "https://www.linkedin.com/in/a", "https://pin.it/1", "https://vm.tiktok.com/1",
                "not a url"].map((url) => <SiteIcon key={url} url={url} />)}
            </div>
          </section>

          <section className="col-span-2">
            <Heading>Decorations</Heading>
            <div className="item-summary-frame rounded-xl bg-panel p-4 text-[13px]" data-testid="summary-frame">
              A short summary in its animated frame.
            </div>
            <div data-sonner-toaster="" data-testid="toaster" className="mt-3 rounded-lg bg-toast-surface p-3">
              <div className="text-[13px]">Moved to Trash</div>
              <div className="toast-countdown mt-2 h-0.5 rounded bg-ink/40" data-testid="toast-countdown" style={{ animationDuration: "20s" }} />
            </div>
            <div data-capture-hud="" data-testid="hud" className="mt-3 rounded-lg bg-extension-hud p-3">
              <div className="capture-hud-progress h-0.5 rounded bg-hud-highlight" data-testid="hud-progress" style={{ animationDuration: "20s" }} />
              <div className="capture-hud-progress mt-2 h-0.5 rounded bg-hud-highlight" data-testid="hud-paused" data-paused="true" style={{ animationDuration: "20s" }} />
            </div>
            <div className="mt-3 flex gap-2">
              {swatches.map((s) => (
                <div key={s} title={s} className="size-6 rounded-md ring-1 ring-ink/10" style={{ background: `var(--color-${s})` }} />
              ))}
            </div>
            <div className="backup-spine mt-3 h-16" data-testid="spine" />
          </section>

          <section>
            <Heading>Editor</Heading>
            <div className="note-editor-content note-editor-content--capture rounded-lg bg-panel p-3" data-testid="editor-capture">
              <p>Quick capture text.</p>
              <pre>code block</pre>
            </div>
            <div className="note-editor-content note-editor-content--compact mt-2" data-testid="editor-compact"><p>Compact</p></div>
            <div className="note-editor-content note-editor-content--viewer mt-2" data-testid="editor-viewer">
              <table data-testid="editor-table"><tbody><tr><td>a</td><td>b</td></tr></tbody></table>
            </div>
          </section>

          <section className="col-span-3">
            <Heading>Document</Heading>
            <article className="markdown-document max-w-3xl rounded-lg bg-page-paper p-6" data-testid="document">
              <h1>Document title</h1>
              <p>Text with <a href="#x">a link</a>, <strong>bold</strong>, <mark>marked</mark> and <code>inline code</code>.</p>
              <h2 data-testid="doc-h2">Second level</h2>
              <pre data-testid="doc-pre"><code>{"const veryLongLine = 'a'.repeat(400); // ".repeat(6)}</code></pre>
              <pre><code><span data-testid="code-token" style={{ "--shiki-dark": "#aaccff", "--shiki-light": "#224488" } as CSSProperties}>highlighted</span></code></pre>
              <div className="markdown-alert markdown-alert-tip" data-testid="alert-tip"><p className="markdown-alert-title">Tip</p><p>Helpful.</p></div>
              <div className="markdown-alert markdown-alert-caution" data-testid="alert-caution"><p className="markdown-alert-title">Caution</p><p>Careful.</p></div>
              <table><thead><tr><th>Name</th><th>Size</th></tr></thead><tbody><tr><td>a.pdf</td><td>1.5 KB</td></tr></tbody></table>
            </article>
          </section>
        </div>
      </main>
    </div>
  );
}

watchSources();
const host = document.createElement("div");
document.body.append(host);
createRoot(host).render(
  <SoundSettingsFromPreference>
    <MotionSettings>
      <TooltipProvider delayDuration={TOOLTIP_DELAY_MS}>
        <SoundBridge />
        <Gallery />
      </TooltipProvider>
    </MotionSettings>
  </SoundSettingsFromPreference>,
);
