// The AI section's "Other AI apps" group: the MCP setup copied for another AI app.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { useUiSound } from "../../sounds";
import { AppSmallButton } from "../../kit/buttons";
import { SettingsRow, SettingsSection } from "../../kit/settings-section";
import { mcpSetupText } from "./ai-section-rules";

export const MCP_SERVER_PATH_QUERY_KEY = ["mcp-server-path"] as const;
export const COPIED_LABEL_MS = 1800;

export interface AiMcpGroupProps {
  serverPath(): Promise<string>;
  libraryFolderPath: string | null;
  writeText(text: string): Promise<void>;
}

export function AiMcpGroup({ serverPath, libraryFolderPath, writeText }: AiMcpGroupProps) {
  const path = useQuery({ queryKey: MCP_SERVER_PATH_QUERY_KEY, queryFn: () => serverPath(), staleTime: Infinity, gcTime: Infinity, networkMode: "always", retry: false });
  const play = useUiSound();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const copy = async () => {
    if (!path.data || libraryFolderPath === null) return;
    play("copied");
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_LABEL_MS);
    try {
      await writeText(mcpSetupText(path.data, libraryFolderPath));
    } catch (error) {
      console.error("❌ Couldn't copy the MCP setup.", error);
      if (timer.current) clearTimeout(timer.current);
      setCopied(false);
    }
  };

  return (
    <SettingsSection title="Other AI apps">
      <SettingsRow
        title="Connect with MCP"
        detail="Paste the setup into your AI app's MCP servers."
        control={
          <AppSmallButton disabled={!path.data || libraryFolderPath === null} onClick={() => void copy()}>
            {copied ? "Copied" : "Copy setup"}
          </AppSmallButton>
        }
      />
    </SettingsSection>
  );
}
