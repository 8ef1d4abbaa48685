// The top of a paper's preview, beside the home and beside a folder. Its look is the preview
// pane's, in the home's style sheet.
import { BlankPage } from "./blank_page";
import { Icon } from "./icon";
import { PaperThumb } from "./paper_thumb";

/** The paper's title, the close button and its page. */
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
