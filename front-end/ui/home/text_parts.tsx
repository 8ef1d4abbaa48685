import type { TextPart } from "../../foundation/home_model";

export function TextParts({ parts }: { parts: readonly TextPart[] }) {
  return <>{parts.map((part, index) => (part.bold ? <b key={index}>{part.text}</b> : <span key={index}>{part.text}</span>))}</>;
}
