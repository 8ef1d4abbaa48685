import { PreviewTop } from "../page_kit/preview_top";
import type { HomeModel } from "../../foundation/home_model";
import type { ShownPaper } from "./papers_panel";
import "./home.css";

export interface PreviewPaneProps {
  m: HomeModel;
  paper: ShownPaper | null;
  onClose(): void;
  onOpen(): void;
  onShare(): void;
  onSign(): void;
}

/** The chosen paper's page, where its original lies, its folder and pages, and what to do with it. */
export function PreviewPane({ m, paper, onClose, onOpen, onShare, onSign }: PreviewPaneProps) {
  if (!paper) return null;
  const { preview } = m;
  return (
    <>
      <PreviewTop paper={paper} closeLabel={preview.close} onClose={onClose} />
      <dl>
        <dt>{preview.paperOriginal}</dt>
        <dd className={paper.missing ? "none" : undefined}>{paper.line}</dd>
        <dt>{preview.folder}</dt>
        <dd>{paper.folderName || preview.noFolder}</dd>
        <dt>{preview.pages}</dt>
        <dd>{paper.pageCount}</dd>
      </dl>
      <div className="acts">
        <button type="button" className="p" onClick={onOpen}>
          {preview.open}
        </button>
        <button type="button" className="s" onClick={onShare}>
          {preview.share}
        </button>
        <button type="button" className="s" onClick={onSign}>
          {preview.sign}
        </button>
      </div>
    </>
  );
}
