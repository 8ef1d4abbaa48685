// The band across the top: the brand menu, the four navigation buttons, the search box, sync and upload.
import type { ClipboardEvent } from "react";
import type { HomeModel } from "../../foundation/home_model";
import { BrandMenu } from "../home/brand_menu";
import { Icon } from "../page_kit/icon";
import { flattenLineBreaks, LINE_BREAKS } from "./shell_search";

export type NavKey = "home" | "shared" | "favorite" | "calendar";

export interface TopBarProps {
  m: HomeModel;
  current: NavKey | null;
  menuOpen: boolean;
  onMenuOpenChange(open: boolean): void;
  onLang(lang: string): void;
  onPlace(place: string): void;
  onNavigate(key: NavKey): void;
  query: string;
  onQuery(query: string): void;
  onSync(): void;
  onUpload(): void;
}

export function SearchBox({ label, query, onQuery }: { label: string; query: string; onQuery(query: string): void }) {
  // A pasted line break would end the query's one line: it goes in as a blank instead.
  const onPaste = (event: ClipboardEvent<HTMLInputElement>) => {
    const pasted = event.clipboardData.getData("text");
    if (!new RegExp(LINE_BREAKS.source).test(pasted)) return;
    event.preventDefault();
    const input = event.currentTarget;
    const start = input.selectionStart ?? input.value.length;
    const end = input.selectionEnd ?? start;
    const flat = flattenLineBreaks(pasted);
    const next = input.value.slice(0, start) + flat + input.value.slice(end);
    onQuery(next);
    const caret = start + flat.length;
    requestAnimationFrame(() => input.setSelectionRange(caret, caret));
  };
  return (
    <label className="search">
      <Icon name="search" size={17} className="searchicon" />
      <input
        type="search"
        placeholder={label}
        aria-label={label}
        value={query}
        onChange={(event) => onQuery(flattenLineBreaks(event.target.value))}
        onPaste={onPaste}
      />
    </label>
  );
}

export function TopBar(props: TopBarProps) {
  const { m } = props;
  return (
    <header className="top">
      <BrandMenu m={m} open={props.menuOpen} onOpenChange={props.onMenuOpenChange} onLang={props.onLang} onPlace={props.onPlace} />
      <nav className="nav" aria-label={m.navSpoken}>
        {m.nav.map((entry) => (
          <button
            key={entry.key}
            type="button"
            aria-current={props.current === entry.key ? "page" : undefined}
            onClick={() => props.onNavigate(entry.key)}
          >
            {entry.label}
          </button>
        ))}
      </nav>
      <SearchBox label={m.searchPlaceholder} query={props.query} onQuery={props.onQuery} />
      <button type="button" className="syncbtn" aria-label={m.sync.spoken} title={m.sync.spoken} onClick={props.onSync}>
        <Icon name="sync" size={18} />
        {m.sync.status === "in-sync" && <span className="dot" />}
      </button>
      <button type="button" className="upload" onClick={props.onUpload}>
        <Icon name="upload" size={17} />
        <span>{m.upload}</span>
      </button>
    </header>
  );
}
