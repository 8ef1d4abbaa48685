import { BlankPage } from "../page_kit/blank_page";
import { Icon } from "../page_kit/icon";
import { PaperThumb } from "../page_kit/paper_thumb";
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

/** The top of a paper's preview, here and beside a folder: its title, the close button, its page. */
export function PreviewTop({
  paper,
  closeLabel,
  onClose,
}: {
  paper: { id: string; title: string; pdfKey: string | null };
  closeLabel: string;
  onClose(): void;
}) {
  return (
    <>
      <div className="head">
        <h2>{paper.title}</h2>
        <button type="button" className="x" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
          <Icon name="close" size={18} />
        </button>
      </div>
      <div className="page">
        {paper.pdfKey ? (
          <PaperThumb key={paper.id} pdfKey={paper.pdfKey} h={392} className="pg" label={paper.title} />
        ) : (
          <BlankPage w={277} h={392} className="pg" />
        )}
      </div>
    </>
  );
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
