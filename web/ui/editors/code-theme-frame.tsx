// The theme's colour variables for an element that frames code: none until they are computed, and
// none when the theme cannot be loaded.
import { useEffect, useState, type CSSProperties, type HTMLAttributes } from "react";
import { codeThemeColors, resolveCodeTheme, type CodeThemeColors } from "./code-themes";

export function useCodeThemeColors(theme: string | null | undefined): CodeThemeColors | null {
  const resolved = resolveCodeTheme(theme);
  const [colors, setColors] = useState<{ id: string; value: CodeThemeColors } | null>(null);
  useEffect(() => {
    let live = true;
    codeThemeColors(resolved).then(
      (value) => live && setColors({ id: resolved, value }),
      () => live && setColors(null),
    );
    return () => {
      live = false;
    };
  }, [resolved]);
  return colors?.id === resolved ? colors.value : null;
}

export function codeThemeStyle(colors: CodeThemeColors | null): CSSProperties | undefined {
  if (!colors) return undefined;
  const { "color-scheme": colorScheme, ...variables } = colors;
  return { ...variables, colorScheme } as CSSProperties;
}

export function CodeThemeFrame({ theme, style, ...rest }: HTMLAttributes<HTMLDivElement> & { theme: string | null | undefined }) {
  const colors = useCodeThemeColors(theme);
  return <div data-code-theme={resolveCodeTheme(theme)} style={{ ...codeThemeStyle(colors), ...style }} {...rest} />;
}
