<div className="raised"></div>
