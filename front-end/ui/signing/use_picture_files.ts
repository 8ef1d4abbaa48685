// Pictures chosen from disk for a stamp or a signature specimen, held as object URLs that are
// revoked when the screen closes.
import { useEffect, useRef } from "react";

export const PICTURE_TYPES = "image/png,image/jpeg";

export interface ChosenPicture {
  url: string;
  bytes: Uint8Array;
}

export function usePictureFiles(): (file: File) => Promise<ChosenPicture> {
  const objectUrls = useRef<string[]>([]);

  useEffect(() => {
    const urls = objectUrls.current;
    return () => urls.forEach((url) => URL.revokeObjectURL(url));
  }, []);

  return async (file) => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const url = URL.createObjectURL(new Blob([bytes], { type: file.type || "image/png" }));
    objectUrls.current.push(url);
    return { url, bytes };
  };
}
